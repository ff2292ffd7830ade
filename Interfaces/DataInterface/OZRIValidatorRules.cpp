// The plausibility rules of the program kinds: the order checks and the
// rule tables of the five kinds, evaluated row by row.

#include "Interfaces/DataInterface/OZRIValidator.h"

#include "DataKeeping/Access/EventLog.h"
#include "Interfaces/DataInterface/DoubleProgramRules.h"
#include "Interfaces/DataInterface/DryProgramRules.h"
#include "Interfaces/DataInterface/PressProgramRules.h"
#include "Interfaces/DataInterface/ProgramOrderRules.h"
#include "Interfaces/DataInterface/SingleProgramRules.h"
#include "Interfaces/DataInterface/SinterProgramRules.h"
#include "Interfaces/DataInterface/VacuumFiringLimitRules.h"

namespace {

// Every event logged here carries this source name. The line number passed with it is the one
// inside reportRule, so it shows where the event was raised, not which rule failed; the rule is
// identified by key, code and hint.
const QString kSource = QStringLiteral("Interfaces/DataInterface/OZRIValidator");

} // namespace

// Level 'W' logs a warning and any other level logs an error; the order checks pass 'E'. Without
// an event log nothing is recorded, but callers still treat the rule as failed.
void OZRIValidator::reportRule(char level, int code, const QString& key, const char* hint)
{
    if (!mpEventLog)
        return;
    if (level == 'W')
        mpEventLog->addWarning(code, kSource, __LINE__, key, QString::fromLatin1(hint));
    else
        mpEventLog->addError(code, kSource, __LINE__, key, QString::fromLatin1(hint));
}

template <class Program>
bool OZRIValidator::applyRules(const std::vector<PlausibilityRule<Program>>& rules, Program& program)
{
    bool passed = true;
    for (const PlausibilityRule<Program>& rule : rules) {
        // A row with a ruleSet hands the whole program to that nested check and ANDs in its
        // result, leaving any reporting to it; broken is not called for such a row.
        if (rule.ruleSet) {
            passed &= rule.ruleSet(*this, program);
        } else if (rule.broken(program)) {
            // The key names the offending value by the rule's path, or the whole program by its
            // class name when the row has no path.
            const QString key =
                rule.path ? QString::fromLatin1(rule.path) : QString::fromLatin1(program.getClassName());
            reportRule(rule.level, rule.code, key, rule.hint);
            passed = false;
        }
    }
    // Each row is evaluated even after an earlier one fails, so every broken rule is logged in one
    // pass.
    return passed;
}

bool OZRIValidator::applyOrderRules(const std::vector<OrderRule>& rules, const std::vector<int>& values, int code,
                                    const QString& key)
{
    bool passed = true;
    for (const OrderRule& rule : rules) {
        // Each rule compares two indexes into values. The pair passes while the left value is at
        // least the right one, so equal values pass. For lifts {80, 60, 70}, a rule with left 1
        // and right 2 fails because 60 < 70. The indexes are not range-checked, so they must fit
        // the vector built by the caller.
        if (values[rule.left] < values[rule.right]) {
            reportRule('E', code, key, rule.hint);
            passed = false;
        }
    }
    return passed;
}

bool OZRIValidator::checkLiftOrder(int lift1, int lift2, int lift3, const QString& key)
{
    // The argument order fixes the indexes the rules refer to: lift1 is 0, lift2 is 1, lift3 is 2.
    return applyOrderRules(ProgramOrderRules::liftOrder(), {lift1, lift2, lift3}, VC_CONTEXTBASED_INVALID_LIFTPOS, key);
}

bool OZRIValidator::checkPreDryTempOrder(int temp1, int temp2, int temp3, int prevacTemp, int startHeatTemp,
                                         const QString& key)
{
    return applyOrderRules(ProgramOrderRules::preDryTempOrder(), {temp1, temp2, temp3, prevacTemp, startHeatTemp},
                           VC_CONTEXTBASED_INVALID_PREDRYTEMP, key);
}

bool OZRIValidator::checkCoolingPositionOrder(int pos1, int pos2, int pos3, const QString& key)
{
    // Cooling positions report under the same event code as the lift order.
    return applyOrderRules(ProgramOrderRules::coolingPositionOrder(), {pos1, pos2, pos3},
                           VC_CONTEXTBASED_INVALID_LIFTPOS, key);
}

bool OZRIValidator::checkSingleProgram(AutoGenIf_Single& program)
{
    return applyRules(singleProgramRules(), program);
}

bool OZRIValidator::checkSingleLimits(AutoGenIf_Single& program)
{
    bool passed = applyRules(VacuumFiringLimitRules::beforeCooling<AutoGenIf_Single>(), program);
    // Using &= instead of && means the cooling table still runs after a failure, so its broken
    // rules are reported too.
    passed &= applyRules(VacuumFiringLimitRules::cooling<AutoGenIf_Single>(), program);
    return passed;
}

bool OZRIValidator::checkDoubleProgram(AutoGenIf_Double& program)
{
    return applyRules(doubleProgramRules(), program);
}

bool OZRIValidator::checkDoubleLimits(AutoGenIf_Double& program)
{
    bool passed = applyRules(VacuumFiringLimitRules::beforeCooling<AutoGenIf_Double>(), program);
    // Double programs also check the phase 2 limits, between the limits before cooling and the
    // cooling limits.
    passed &= applyRules(doublePhase2LimitRules(), program);
    passed &= applyRules(VacuumFiringLimitRules::cooling<AutoGenIf_Double>(), program);
    return passed;
}

bool OZRIValidator::checkDryProgram(AutoGenIf_Dry& program)
{
    return applyRules(dryProgramRules(), program);
}

bool OZRIValidator::checkPressProgram(AutoGenIf_Press& program)
{
    return applyRules(pressProgramRules(), program);
}

bool OZRIValidator::checkSinterProgram(AutoGenIf_Sinter& program)
{
    return applyRules(sinterProgramRules(), program);
}
