#pragma once

#include "DataKeeping/Access/GenericValidator.h"
#include "Interfaces/DataInterface/OZRISpecFixed.h"

#include <QJsonObject>
#include <QRegExp>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

class AutoGenCommonBase;
class AutoGenIf_Double;
class AutoGenIf_Dry;
class AutoGenIf_Press;
class AutoGenIf_Single;
class AutoGenIf_Sinter;
class EventLog;
class QDir;
class ThreshholdHandler;
struct OrderRule;
template <class Program> struct PlausibilityRule;

// The identification code of the Sinter program that the Sinter
// precalculation last took as a new program or after an edited phase-2
// duration; empty at start. One for the whole process.
extern QString identificationCodeOld;

// The data store's validator: adapts the validation model that the engine
// builds from the schemas to the data store's files. The roots "Material"
// and "MaterialTemplate" are also held as the collection roots
// "_MaterialCollection" and "_TemplateCollection", under which the store
// keeps each user's materials and templates, every path of them numbered
// anew; the internal types are marked so that the XML writer leaves their
// values out; removed programs, program choices and links are not written.
// While the model is built, every document root is offered to the
// localisation map and to the desktop administration, which take the
// language codes and the link resource types from it. Reports go to the
// shared EventLog with code 32.
//
// The validator also keeps what the store's lists and user operations
// consult: the user limit and the reserved user "Ozri", whose entries and
// those of its materials, templates and programs are read-only and cannot be
// hidden; the lists test the user's folder name (its node), never an
// element's own code. It owns the thresholds of the program checks, made
// once. Its static operations make list keys, node names and file names
// unique.
//
// The program checks work on the program-kind objects. The precalculation
// keeps durations and gradients of a program consistent (whichever the
// operator changed last wins), sets the dynamic limits of its values from
// its other values and the thresholds, keeps the vacuum durations within
// their phases and shares a shortened pre-drying time among its stages; it
// warns with code 38 where a duration or a gradient is zero. The
// plausibility rules compare values with one another and with their dynamic
// limits; every rule of a set is evaluated, each broken one adds its entry,
// and the result is true only when none was broken. Reports carry the source
// "Interfaces/DataInterface/OZRIValidator". GUI thread only.
class OZRIValidator : public OZRISpecFixed, public virtual GenericValidator
{
public:
    // Takes the link resource types from a document root of the model.
    using ResourceLinkTypeCollector = std::function<void(ValidatorNode& node, EventLog* log)>;

    // The reserved user's folder name and node.
    static const QString mqsFolderOZRI;

    // The user list holds at most userLimit users besides the read-only ones.
    explicit OZRIValidator(EventLog* log, int userLimit = 50);
    ~OZRIValidator() override;

    // Makes the thresholds of GUI type mode from the schema folder, the first
    // time only; later calls change nothing.
    void createThresholdHandler(int mode, const QString& folder);
    void setFreshSelection(bool fresh) { mbFreshSelection = fresh; }

    // The codes of the program checks, the numbers of the data store's
    // validation codes.
    enum ProgramCheckCode
    {
        VC_VALUEBASED_INTEGER_TOO_SMALL = 17,
        VC_VALUEBASED_INTEGER_TOO_LARGE = 18,
        VC_CONTEXTBASED_INVALID_LIFTPOS = 37,
        VC_CONTEXTBASED_INVALID_HEATTIME = 38,
        VC_CONTEXTBASED_INVALID_TEMPDELTA = 39,
        VC_CONTEXTBASED_INVALID_TEMPVAC = 40,
        VC_CONTEXTBASED_INVALID_TEMP = 41,
        VC_CONTEXTBASED_INVALID_TIMEVAC = 42,
        VC_CONTEXTBASED_INVALID_PREDRYTEMP = 44,
        VC_CONTEXTBASED_INVALID_PREDRYTIME = 46,
        VC_CONTEXTBASED_INVALID_BURNTIME = 48,
        VC_CONTEXTBASED_INVALID_COOLTIME = 49
    };

    // Precalculation of a program kind; with written set the object is
    // written into its data at the end. Dry, Single and Double need the
    // thresholds: without them they print a debug line and change nothing.
    void precalculateDry(AutoGenIf_Dry& program, bool written);
    void precalculatePress(AutoGenIf_Press& program, bool written);
    void precalculateSingle(AutoGenIf_Single& program, bool written);
    void precalculateDouble(AutoGenIf_Double& program, bool written);
    void precalculateSinter(AutoGenIf_Sinter& program, bool written);

    // The heating gradients from the heating durations; with write set the
    // object is written. Dry and Press also take the duration as their
    // reference; Single and Double leave the references. Always true.
    bool deriveDryGradient(AutoGenIf_Dry& program, bool write);
    bool derivePressGradient(AutoGenIf_Press& program, bool write);
    bool deriveSingleGradient(AutoGenIf_Single& program, bool write);
    bool deriveDoubleGradients(AutoGenIf_Double& program, bool write);
    // The gradients of the Sinter stages: pre-drying and phase 3 always,
    // the others where their flag is set; written once at the end when
    // write is set. Always true.
    bool deriveSinterGradients(AutoGenIf_Sinter& program, bool write, bool phase2, bool phase1, bool cool1, bool cool2,
                               bool cool3);

    // The vacuum durations after a changed heating duration, then the
    // references of the durations. Always true.
    bool adjustSingleVacuum(AutoGenIf_Single& program);
    bool adjustDoubleVacuum(AutoGenIf_Double& program);

    // A shortened pre-drying time shared among its two stages; the
    // reference takes the total.
    void splitSinglePreDry(AutoGenIf_Single& program);
    void splitDoublePreDry(AutoGenIf_Double& program);

    // The plausibility rules. The order checks report with key as their
    // key; the rule sets with the class name unless a rule names another.
    bool checkLiftOrder(int lift1, int lift2, int lift3, const QString& key);
    bool checkPreDryTempOrder(int temp1, int temp2, int temp3, int prevacTemp, int startHeatTemp, const QString& key);
    bool checkCoolingPositionOrder(int pos1, int pos2, int pos3, const QString& key);
    bool checkSingleProgram(AutoGenIf_Single& program);
    bool checkSingleLimits(AutoGenIf_Single& program);
    bool checkDoubleProgram(AutoGenIf_Double& program);
    bool checkDoubleLimits(AutoGenIf_Double& program);
    bool checkDryProgram(AutoGenIf_Dry& program);
    bool checkPressProgram(AutoGenIf_Press& program);
    bool checkSinterProgram(AutoGenIf_Sinter& program);

    // A key that the list (OZRISortedList) already holds loses a trailing
    // "_" with a non-zero number and takes the first of "_1", "_2" ... that
    // the list does not hold; a free key stays. Exact, case-sensitive
    // comparison; nothing is reported.
    template <class SortedList> static void makeUniqueKey(SortedList& list, QString& key)
    {
        makeFree(key, [&list](const QString& candidate) { return list.find(candidate, true) != nullptr; });
    }
    // The same over the nodes of the list's elements; each lookup that finds
    // nothing leaves the list's warning "node missed", at least one per call.
    template <class SortedList> static void makeUniqueNodeKey(SortedList& list, QString& node)
    {
        traceNode("qsNode1:", node);
        makeFree(node, [&list](const QString& candidate) { return list.findNode(candidate) != nullptr; });
        traceNode("qsNode2:", node);
    }
    // A name that is the base name (up to the first '.') of a file in folder
    // takes the first "_1", "_2" ... that none has; nothing of the name is
    // stripped.
    static void makeUniqueFileName(const QDir& folder, QString& name);
    // Drops one leading '#'; an empty text becomes "0".
    static void normaliseColourText(QString& text);

    // True for a repeated "Program" or "ProgramChoice" whose program kind
    // carries the removed flag set, and for a removed "Link".
    bool skipNode(const QJsonObject& element, const ValidatorNode& node, const QString& name) const override;

    // Replaces the matches of pattern in the key path of node and of every
    // node below it by replacement and numbers each new path, the node
    // before its children, the children by ascending name. A path numbered
    // already keeps the number the node had and is reported.
    void rekeySubtree(ValidatorNode& node, const QString& replacement, const QRegExp& pattern);

    // The desktop administration registers its collector here; until it
    // does, the document roots are not offered to any. An empty function
    // removes the registration.
    static void registerResourceLinkTypeCollector(const ResourceLinkTypeCollector& collector);

protected:
    // Adds the collection root of "Material" and "MaterialTemplate"; false
    // when the model holds that collection already.
    bool convertTopLevelNode(const QString& rootName, ValidatorNode& rootNode) override;
    // Marks the descriptor internal when the facet just assigned names one
    // of the internal types.
    bool descriptorAssigned(XValueDescriptor& descriptor, const QString& key) override;

public:
    // Null until createThresholdHandler; owned, deleted with the validator.
    ThreshholdHandler* mpThreshholdHandler;
    // Set by every program selection, read and cleared by the precalculation.
    bool mbFreshSelection;
    const int miUserLimit;
    // Nodes whose users and everything of them are read-only, and nodes
    // whose entries cannot be hidden: the reserved user alone.
    const QSet<QString> mqsetReadOnlyCodes;
    const QSet<QString> mqsetUnhideableCodes;

private:
    // True when the thresholds exist; otherwise prints the debug line of the
    // precalculation that cannot run.
    bool hasThresholds() const;
    // The threshold of key, compiled when it does not apply.
    int threshold(const char* key, int compiled, bool minimum) const;
    // Both limits of a value from the threshold of key.
    void takeThresholds(const char* key, int compiledMin, int compiledMax, int& min, int& max) const;
    // gradient from the ramp over delta in duration; a duration <= 0 leaves
    // it and warns with hint.
    void deriveStageGradient(const AutoGenCommonBase& program, int delta, int duration, double& gradient,
                             const char* hint);
    // duration from the ramp over delta at gradient by convert; a gradient
    // that is not positive leaves it and warns with hint.
    void deriveStageDuration(const AutoGenCommonBase& program, int delta, double gradient, int& duration,
                             int (*convert)(int delta, double gradient), const char* hint);
    void warnPrecalculation(const AutoGenCommonBase& program, const char* hint);
    // The phase-2 step of the Double precalculation; true when it derived
    // the gradients.
    bool stepDoublePhase2(AutoGenIf_Double& program);
    // The temperature and lift limits of a Sinter program.
    void limitSinter(AutoGenIf_Sinter& program) const;
    // The duration of cooling stage 1, 2 or 3 from its gradient, or its
    // gradient from its edited duration.
    void followCoolingStage(AutoGenIf_Sinter& program, int stage);

    // Evaluates every rule in order; false when any was broken.
    template <class Program> bool applyRules(const std::vector<PlausibilityRule<Program>>& rules, Program& program);
    bool applyOrderRules(const std::vector<OrderRule>& rules, const std::vector<int>& values, int code,
                         const QString& key);
    void reportRule(char level, int code, const QString& key, const char* hint);

    bool addCollection(const QString& rootName, const QString& collection, ValidatorNode& rootNode);
    void offerRoot(ValidatorNode& rootNode);

    static void makeFree(QString& key, const std::function<bool(const QString&)>& taken);
    static void traceNode(const char* label, const QString& node);
    static ResourceLinkTypeCollector& resourceLinkTypeCollector();
};
