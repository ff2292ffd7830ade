/*
 * Builds control-unit XML text and reads it through an OvenConfiguration, as the board reads its
 * file. reg merges changes into default Pid and Compensation attributes, and file wraps the output
 * curve, the gradient ratio and the Reg elements into a document. load writes that text to
 * etc/cu.xml in the temporary folder and asks the store to parse it. The constructor makes the
 * temporary folder the platform root, and the destructor resets the root to an empty path.
 */
#include "tests/controlUnit/ControlUnitFile.h"

#include "platform/SystemPaths.h"

#include <QDir>

ControlUnitFile::ControlUnitFile()
{
    // The root is the temporary folder, so the store's "/etc" folder and the etc/cu.xml written by
    // load meet there.
    platform::SystemPaths::setRoot(dir.path());
    store.mSettings.mAppReadOnlyFolder = "/etc";
    // The oven type that reads "cu.xml".
    store.mFactory.mIdentType.value = 0;
}

ControlUnitFile::~ControlUnitFile()
{
    platform::SystemPaths::setRoot(QString());
}

namespace {

// Changes replace defaults by key, and new keys are added. Attributes come out in QMap key order,
// not in the order given. For example, defaults {P:1, I:1} with changes {P:2} give <Pid I="1"
// P="2"/>.
QByteArray element(const QByteArray& name, ControlUnitFile::Attributes attributes,
                   const ControlUnitFile::Attributes& changes)
{
    for (auto change = changes.cbegin(); change != changes.cend(); ++change)
        attributes.insert(change.key(), change.value());
    QByteArray text = "<" + name;
    for (auto attribute = attributes.cbegin(); attribute != attributes.cend(); ++attribute)
        text += " " + attribute.key() + "=\"" + attribute.value() + "\"";
    return text + "/>";
}

} // namespace

QByteArray ControlUnitFile::reg(const Attributes& pidChanges, const QByteArray& curve,
                                const Attributes& compensationChanges)
{
    const Attributes compensation{{"A0", "0"},      {"A1", "0"},      {"A2", "0"},      {"BottomLimit", "-200"},
                                  {"TOffset", "0"}, {"TimeBeg", "0"}, {"TimeEnd", "0"}, {"TopLimit", "200"}};
    const Attributes pid{{"P", "1"},           {"I", "1"},          {"D", "0"},           {"TimeBase", "1"},
                         {"ESumLow", "-100"},  {"ESumHigh", "100"}, {"ESumInit", "0"},    {"YLimLo", "0"},
                         {"YLimHi", "100"},    {"TempLow", "0"},    {"TempHigh", "1200"}, {"Standby", "true"},
                         {"Gradient", "true"}, {"Hold", "true"},    {"Name", "reg"},      {"SmoothingSteps", "0"}};
    // An empty curve still writes Curve="" on the SetPoint element.
    return "<Reg>" + element("Compensation", compensation, compensationChanges) + element("Pid", pid, pidChanges) +
           "<SetPoint Curve=\"" + curve + "\"/></Reg>";
}

QByteArray ControlUnitFile::file(const QList<QByteArray>& regs, const QByteArray& outputCurve,
                                 const QByteArray& gradientRatio)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ns:CU><Controller>"
                      "<Compensation FactoryOffsetMod=\"0\" GradientRatio=\"" +
                      gradientRatio +
                      "\" UseOriginal=\"false\"/><Global LimiterTime=\"0\"/>"
                      "<Output Curve=\"" +
                      outputCurve + "\"/>";
    for (const QByteArray& regElement : regs)
        text += regElement;
    return text + "</Controller></ns:CU>\n";
}

QByteArray ControlUnitFile::identityCurve()
{
    // Makes 101 values, "0 1 2 ... 100", so output percent n maps to n.
    QByteArray curve = "0";
    for (int percent = 1; percent <= 100; ++percent)
        curve += " " + QByteArray::number(percent);
    return curve;
}

bool ControlUnitFile::load(const QByteArray& content)
{
    // If writing fails, the store is not asked to parse, and the result is false.
    return dir.write("etc/cu.xml", content) && store.retrieveCUConfig();
}
