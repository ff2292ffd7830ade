// The plausibility rules of the program kinds.

#include "Interfaces/DataInterface/OZRIValidator.h"

bool OZRIValidator::checkLiftOrder(int, int, int, const QString&) { return true; }
bool OZRIValidator::checkPreDryTempOrder(int, int, int, int, int, const QString&) { return true; }
bool OZRIValidator::checkCoolingPositionOrder(int, int, int, const QString&) { return true; }
bool OZRIValidator::checkSingleProgram(AutoGenIf_Single&) { return true; }
bool OZRIValidator::checkSingleLimits(AutoGenIf_Single&) { return true; }
bool OZRIValidator::checkDoubleProgram(AutoGenIf_Double&) { return true; }
bool OZRIValidator::checkDoubleLimits(AutoGenIf_Double&) { return true; }
bool OZRIValidator::checkDryProgram(AutoGenIf_Dry&) { return true; }
bool OZRIValidator::checkPressProgram(AutoGenIf_Press&) { return true; }
bool OZRIValidator::checkSinterProgram(AutoGenIf_Sinter&) { return true; }
