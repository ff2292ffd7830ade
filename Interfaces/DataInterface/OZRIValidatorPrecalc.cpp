// The precalculation of the program kinds.

#include "Interfaces/DataInterface/OZRIValidator.h"

QString identificationCodeOld;

void OZRIValidator::precalculateDry(AutoGenIf_Dry&, bool) {}
void OZRIValidator::precalculatePress(AutoGenIf_Press&, bool) {}
void OZRIValidator::precalculateSingle(AutoGenIf_Single&, bool) {}
void OZRIValidator::precalculateDouble(AutoGenIf_Double&, bool) {}
void OZRIValidator::precalculateSinter(AutoGenIf_Sinter&, bool) {}
bool OZRIValidator::deriveDryGradient(AutoGenIf_Dry&, bool) { return true; }
bool OZRIValidator::derivePressGradient(AutoGenIf_Press&, bool) { return true; }
bool OZRIValidator::deriveSingleGradient(AutoGenIf_Single&, bool) { return true; }
bool OZRIValidator::deriveDoubleGradients(AutoGenIf_Double&, bool) { return true; }
bool OZRIValidator::deriveSinterGradients(AutoGenIf_Sinter&, bool, bool, bool, bool, bool, bool) { return true; }
bool OZRIValidator::adjustSingleVacuum(AutoGenIf_Single&) { return true; }
bool OZRIValidator::adjustDoubleVacuum(AutoGenIf_Double&) { return true; }
void OZRIValidator::splitSinglePreDry(AutoGenIf_Single&) {}
void OZRIValidator::splitDoublePreDry(AutoGenIf_Double&) {}
