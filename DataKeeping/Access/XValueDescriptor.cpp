/*
 * Checks JSON values against the facets of one schema node and builds those facets from the schema
 * model. assign looks each context key up in a static table that gives the JSON type required and
 * the field to fill; mergeFrom overlays the set fields of another descriptor, and clampToBaseType
 * narrows the bounds to the range of the integer data type. check rejects undefined and null, then
 * passes the value to the checker of its storage kind, which sends every failed facet to the
 * EventLog as a warning. dump and dumpLine print the descriptor through qDebug.
 */
#include "DataKeeping/Access/XValueDescriptor.h"

#include "DataKeeping/Access/EventLog.h"
#include "DataKeeping/Access/FormatFixed6.h"
#include "DataKeeping/Access/XParseWorkTags.h"

#include <QDebug>
#include <QJsonArray>
#include <QRegExp>

#include <cmath>
#include <vector>

namespace {

// Source name passed with every report from this file.
const char* const kSource = "DataKeeping/Access/XValueDescriptor";
const int kFormatBufferSize = 32;

// Codes passed to the EventLog; assign reports code 2 as an error, and check and its helpers
// report all the others as warnings.
enum ReportCode
{
    RC_INVALID_ASSIGNMENT = 2,
    RC_UNDEFINED = 7,
    RC_NULL = 8,
    RC_NOT_A_STRING = 9,
    RC_EXACT_LENGTH = 10,
    RC_STRING_TOO_SHORT = 11,
    RC_STRING_TOO_LONG = 12,
    RC_INVALID_ENUM = 13,
    RC_REGEXP_MISMATCH = 14,
    RC_NOT_A_BOOLEAN = 15,
    RC_NOT_AN_INTEGER = 16,
    RC_INTEGER_TOO_SMALL = 17,
    RC_INTEGER_TOO_LARGE = 18,
    RC_NOT_A_DOUBLE = 19,
    RC_DOUBLE_TOO_SMALL = 20,
    RC_DOUBLE_TOO_LARGE = 21,
    RC_UNASSIGNED_STORAGE = 22,
};

// With a null log the warning is dropped, and the caller still gets its false result.
void warn(EventLog* log, int code, int line, const QString& key, const QString& hint)
{
    if (log != nullptr)
        log->addWarning(code, QString::fromLatin1(kSource), line, key, hint);
}

// A JSON number that is a whole number within 32 bits; 0 for any other number.
int wholeNumber(const QJsonValue& value)
{
    // Anything that is not a finite whole number in int range gives 0: for example 3.5 and 1e10
    // give 0, while -7 gives -7. A non-number value reads as 0.0, so it also gives 0.
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        return 0;
    if (number < static_cast<double>(INT_MIN) || number > static_cast<double>(INT_MAX))
        return 0;
    return static_cast<int>(number);
}

// A number truncated toward zero to 32 bits, saturating at the range ends.
int truncatedSaturated(double number)
{
    // NaN gives 0, 1e12 gives INT_MAX, and -2.9 gives -2, because the cast truncates toward zero.
    if (std::isnan(number))
        return 0;
    if (number <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (number >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(number);
}

// The integer value of a number for the integer range checks: saturating
// beyond 32 bits like the double range checks, 0 for a fraction.
int saturatedWholeNumber(const QJsonValue& value)
{
    // Out-of-range numbers saturate, so 3e9 gives INT_MAX, while in-range numbers go through
    // wholeNumber, so 2.5 is checked as 0.
    const double number = value.toDouble();
    if (std::isnan(number))
        return 0;
    if (number <= static_cast<double>(INT_MIN) || number >= static_cast<double>(INT_MAX))
        return truncatedSaturated(number);
    return wholeNumber(value);
}

QString fixed6(int bound)
{
    // formatFixed6 writes into this stack buffer; fromLatin1 copies the text before the buffer
    // goes out of scope.
    char buffer[kFormatBufferSize];
    return QString::fromLatin1(formatFixed6(buffer, sizeof(buffer), static_cast<double>(bound)));
}

QStringList elementTexts(const QJsonValue& value)
{
    QStringList texts;
    // A value that is not an array gives an empty list; each element is turned into text with
    // QVariant::toString.
    const QVariantList elements = value.toArray().toVariantList();
    for (const QVariant& element : elements)
        texts.append(element.toString());
    return texts;
}

// One facet key of assign: the JSON type its value needs, whether taking it
// marks the descriptor as assigned, and how the value is taken.
struct FacetKey
{
    // Refers to the static key string rather than holding a copy.
    const QString& key;
    QJsonValue::Type type; // QJsonValue::Undefined stands for any type
    bool marksAssigned;
    void (*take)(XValueDescriptor& descriptor, const QJsonValue& value, const QString& nodeName);
};

const std::vector<FacetKey>& facetKeys()
{
    using D = XValueDescriptor;
    using V = QJsonValue;
    using Q = const QString&;
    using T = XParseWorkTags;
    // Built once, on the first call. assign stops at the first entry whose key matches, and the
    // keys here are all different.
    static const std::vector<FacetKey> keys = {
        {T::mqsContextBaseType, V::String, true, [](D& d, const V& v, Q) { d.mqsBaseType = v.toString(); }},
        {T::mqsContextOrigType, V::String, true, [](D& d, const V& v, Q) { d.mqsOrigType = v.toString(); }},
        {T::mqsContextNode, V::Bool, true,
         [](D& d, const V& v, Q name) {
             // A node facet also records the name of the node it belongs to.
             d.mbNode = v.toBool();
             d.mqsNodeName = name;
         }},
        {T::mqsContextDocNote, V::String, false,
         [](D& d, const V& v, Q) {
             // The doc text is trimmed at both ends as it is taken.
             d.mqsDoc = v.toString();
             d.trimDoc();
         }},
        {T::mqsContextDocTrunk, V::String, false, [](D& d, const V& v, Q) { d.mqsTrunk = v.toString(); }},
        {T::mqsContextArray, V::Bool, true, [](D& d, const V& v, Q) { d.mbArray = v.toBool(); }},
        {T::mqsContextAttributes, V::Bool, true, [](D& d, const V& v, Q) { d.mbAttribute = v.toBool(); }},
        {T::mqsContextOptional, V::Bool, true, [](D& d, const V& v, Q) { d.mbOptional = v.toBool(); }},
        {T::mqsContextStorage, V::Double, true, [](D& d, const V& v, Q) { d.miStorage = wholeNumber(v); }},
        {T::mqsContextDataType, V::Double, true, [](D& d, const V& v, Q) { d.miDataType = wholeNumber(v); }},
        {T::mqsContextWhiteSpace, V::Double, true, [](D& d, const V& v, Q) { d.miWhiteSpace = wholeNumber(v); }},
        {T::mqsContextPreset, V::Undefined, true, [](D& d, const V& v, Q) { d.mqvPreset = v.toVariant(); }},
        {T::mqsContextFixed, V::Undefined, true, [](D& d, const V& v, Q) { d.mqvFixed = v.toVariant(); }},
        {T::mqsContextEnumerationTag, V::Array, true, [](D& d, const V& v, Q) { d.mqslEnumeration = elementTexts(v); }},
        {T::mqsContextPattern, V::String, true, [](D& d, const V& v, Q) { d.mqsRegExp = v.toString(); }},
        {T::mqsContextMinLengthOrValue, V::Double, true, [](D& d, const V& v, Q) { d.miMin = wholeNumber(v); }},
        {T::mqsContextMaxLengthOrValue, V::Double, true, [](D& d, const V& v, Q) { d.miMax = wholeNumber(v); }},
        {T::mqsContextMinOccurs, V::Double, true, [](D& d, const V& v, Q) { d.miMinCount = wholeNumber(v); }},
        {T::mqsContextMaxOccurs, V::Double, true, [](D& d, const V& v, Q) { d.miMaxCount = wholeNumber(v); }},
        {T::mqsContextExactLength, V::Double, true, [](D& d, const V& v, Q) { d.miExactLength = wholeNumber(v); }},
        {T::mqsContextFractionDigits, V::Double, true,
         [](D& d, const V& v, Q) { d.miFractionDigits = wholeNumber(v); }},
    };
    return keys;
}

// Copies only a value that differs from the default; an unset field in the other descriptor never
// overwrites an own one.
template <typename T> void takeIfSet(T& own, const T& other, const T& unset)
{
    if (other != unset)
        own = other;
}

void takeIfNotEmpty(QStringList& own, const QStringList& other)
{
    if (!other.isEmpty())
        own = other;
}

// raiseTo and lowerTo only ever tighten a bound and never widen it.
void raiseTo(int& bound, int least)
{
    if (bound < least)
        bound = least;
}

void lowerTo(int& bound, int most)
{
    if (bound > most)
        bound = most;
}

char flag(bool set, char yes, char no)
{
    return set ? yes : no;
}

} // namespace

// Searches the table linearly. An unknown key returns false without a report, and a value of the
// wrong JSON type reports code 2 and leaves the descriptor unchanged. For example, @storage given
// the string "2" fails because the table requires a number.
bool XValueDescriptor::assign(const QString& key, const QJsonValue& value, const QString& nodeName, EventLog* log)
{
    for (const FacetKey& facet : facetKeys()) {
        if (facet.key != key)
            continue;
        // Undefined in the table means any type is accepted.
        if (facet.type != QJsonValue::Undefined && value.type() != facet.type) {
            if (log != nullptr)
                log->addError(RC_INVALID_ASSIGNMENT, QString::fromLatin1(kSource), __LINE__, key,
                              QStringLiteral("invalid assignment"));
            return false;
        }
        facet.take(*this, value, nodeName);
        // Only marking facets set mbAssigned, so a descriptor that has only @doc stays unassigned,
        // and check then accepts any value that is neither undefined nor null.
        if (facet.marksAssigned)
            mbAssigned = true;
        return true;
    }
    return false;
}

bool XValueDescriptor::mergeFrom(const XValueDescriptor& other)
{
    // An unassigned source changes nothing and returns false.
    if (!other.mbAssigned)
        return false;
    // mbSingle can only be raised here, never cleared.
    if (other.mbSingle)
        mbSingle = true;
    // A default-constructed descriptor supplies the unset value of each field to compare against.
    const XValueDescriptor unset;
    takeIfSet(miStorage, other.miStorage, unset.miStorage);
    takeIfSet(miDataType, other.miDataType, unset.miDataType);
    takeIfSet(miWhiteSpace, other.miWhiteSpace, unset.miWhiteSpace);
    takeIfNotEmpty(mqslEnumeration, other.mqslEnumeration);
    takeIfNotEmpty(mqslGroupMembers, other.mqslGroupMembers);
    // Preset and fixed are taken only when they hold a valid QVariant; the pattern is taken only
    // when it is not empty.
    if (other.mqvPreset.isValid())
        mqvPreset = other.mqvPreset;
    if (other.mqvFixed.isValid())
        mqvFixed = other.mqvFixed;
    if (!other.mqsRegExp.isEmpty())
        mqsRegExp = other.mqsRegExp;
    takeIfSet(miMin, other.miMin, unset.miMin);
    takeIfSet(miMax, other.miMax, unset.miMax);
    takeIfSet(miMinCount, other.miMinCount, unset.miMinCount);
    takeIfSet(miMaxCount, other.miMaxCount, unset.miMaxCount);
    takeIfSet(miExactLength, other.miExactLength, unset.miExactLength);
    takeIfSet(miFractionDigits, other.miFractionDigits, unset.miFractionDigits);
    // The target counts as assigned after any merge from an assigned source.
    mbAssigned = true;
    return true;
}

// Narrows miMin and miMax to the range of the data type. For example, DT_UNSIGNEDBYTE with bounds
// [-5..300] becomes [0..255], while [10..20] stays as it is. Returns the descriptor so calls can
// be chained.
XValueDescriptor& XValueDescriptor::clampToBaseType()
{
    switch (miDataType) {
    case XsdEnumTypes::DT_NEGATIVEINTEGER:
        lowerTo(miMax, -1);
        break;
    case XsdEnumTypes::DT_NONNEGATIVEINTEGER:
    case XsdEnumTypes::DT_UNSIGNEDINT:
        raiseTo(miMin, 0);
        break;
    case XsdEnumTypes::DT_NONPOSITIVEINTEGER:
        lowerTo(miMax, 0);
        break;
    case XsdEnumTypes::DT_POSITIVEINTEGER:
        raiseTo(miMin, 1);
        break;
    case XsdEnumTypes::DT_BYTE:
        raiseTo(miMin, -128);
        lowerTo(miMax, 127);
        break;
    case XsdEnumTypes::DT_UNSIGNEDBYTE:
        raiseTo(miMin, 0);
        lowerTo(miMax, 255);
        break;
    case XsdEnumTypes::DT_SHORT:
        raiseTo(miMin, -32768);
        lowerTo(miMax, 32767);
        break;
    case XsdEnumTypes::DT_UNSIGNEDSHORT:
        raiseTo(miMin, 0);
        lowerTo(miMax, 65535);
        break;
    default:
        break;
    }
    return *this;
}

void XValueDescriptor::trimDoc()
{
    if (mqsDoc.isEmpty())
        return;
    // Removes the leading and trailing runs of white space only; white space inside the text
    // stays.
    mqsDoc.replace(QRegExp(QStringLiteral("^[\\n\\r\\s]+"), Qt::CaseSensitive, QRegExp::RegExp), QString());
    mqsDoc.replace(QRegExp(QStringLiteral("[\\n\\r\\s]+$"), Qt::CaseSensitive, QRegExp::RegExp), QString());
}

bool XValueDescriptor::check(const QString& key, const QJsonValue& value, EventLog* log) const
{
    // Undefined and null are rejected before the assigned test, so even unassigned descriptors
    // refuse them.
    if (value.isUndefined()) {
        warn(log, RC_UNDEFINED, __LINE__, key, QStringLiteral("is undefined"));
        return false;
    }
    if (value.isNull()) {
        warn(log, RC_NULL, __LINE__, key, QStringLiteral("is null"));
        return false;
    }
    if (!mbAssigned)
        return true;
    switch (miStorage) {
    case XsdEnumTypes::IDR_STRING:
        return checkString(key, value, log);
    case XsdEnumTypes::IDR_BOOL:
        return checkBoolean(key, value, log);
    case XsdEnumTypes::IDR_INT:
        return checkInteger(key, value, log);
    case XsdEnumTypes::IDR_DOUBLE:
        return checkDouble(key, value, log);
    // For a storage number outside 0..3, such as IDR_NONE, an element passes unchecked but an
    // attribute is reported with code 22.
    default:
        if (!mbAttribute)
            return true;
        warn(log, RC_UNASSIGNED_STORAGE, __LINE__, key, QStringLiteral("fault: unassigned storage type"));
        return false;
    }
}

bool XValueDescriptor::checkString(const QString& key, const QJsonValue& value, EventLog* log) const
{
    // A non-string passes unchecked only when the descriptor describes a simple array list.
    if (!value.isString()) {
        if (isSimpleArrayList())
            return true;
        warn(log, RC_NOT_A_STRING, __LINE__, key, QStringLiteral("not a string"));
        return false;
    }
    const QString text = value.toString();
    const int length = text.size();
    const QString quoted = QLatin1Char('\'') + text + QLatin1Char('\'');
    bool valid = true;
    // Every facet is tested and each failure is reported, so one value can produce several
    // warnings; the result is false if any of them fail.
    if (miExactLength != -1 && miExactLength != length) {
        warn(log, RC_EXACT_LENGTH, __LINE__, key,
             quoted + QStringLiteral(" invalid string length, expected: ") +
                 QString::asprintf("%d (!= %d)", miExactLength, length));
        valid = false;
    }
    // A minimum of 0 or less sets no lower bound, and INT_MAX sets no upper bound. For example,
    // "abc" with a minimum of 5 is reported with code 11.
    if (miMin > 0 && length < miMin) {
        warn(log, RC_STRING_TOO_SHORT, __LINE__, key,
             quoted + QStringLiteral(" invalid string length, expected at least: ") +
                 QString::asprintf("%d (< %d)", miMin, length));
        valid = false;
    }
    if (miMax != INT_MAX && length > miMax) {
        warn(log, RC_STRING_TOO_LONG, __LINE__, key,
             quoted + QStringLiteral(" invalid string length, expected at most: ") +
                 QString::asprintf("%d (> %d)", miMax, length));
        valid = false;
    }
    // The match is case-sensitive, so "Red" fails against [red|blue].
    if (!mqslEnumeration.isEmpty() && !mqslEnumeration.contains(text, Qt::CaseSensitive)) {
        warn(log, RC_INVALID_ENUM, __LINE__, key,
             QStringLiteral("invalid enumeration: '") + text + QStringLiteral("', expected: [") +
                 mqslEnumeration.join(QLatin1Char('|')) + QLatin1Char(']'));
        valid = false;
    }
    // exactMatch requires the whole string to match the pattern, which is compiled anew on every
    // call.
    if (!mqsRegExp.isEmpty() && !QRegExp(mqsRegExp, Qt::CaseSensitive, QRegExp::RegExp).exactMatch(text)) {
        warn(log, RC_REGEXP_MISMATCH, __LINE__, key,
             quoted + QStringLiteral(" invalid string contents, expected: ") + mqsRegExp);
        valid = false;
    }
    return valid;
}

bool XValueDescriptor::checkBoolean(const QString& key, const QJsonValue& value, EventLog* log) const
{
    if (value.isBool())
        return true;
    warn(log, RC_NOT_A_BOOLEAN, __LINE__, key, QStringLiteral("not a boolean"));
    return false;
}

bool XValueDescriptor::checkInteger(const QString& key, const QJsonValue& value, EventLog* log) const
{
    // Any JSON number passes the type test, including fractions, which saturatedWholeNumber then
    // checks as 0.
    if (!value.isDouble()) {
        warn(log, RC_NOT_AN_INTEGER, __LINE__, key, QStringLiteral("not an integer"));
        return false;
    }
    const int number = saturatedWholeNumber(value);
    bool valid = true;
    // Both bounds are inclusive: with a minimum of 1, the value 0 is reported with code 17, and 1
    // passes.
    if (miMin > number) {
        warn(log, RC_INTEGER_TOO_SMALL, __LINE__, key,
             QStringLiteral("invalid value, expected at least: ") + QString::asprintf("%d", miMin));
        valid = false;
    }
    if (miMax < number) {
        warn(log, RC_INTEGER_TOO_LARGE, __LINE__, key,
             QStringLiteral("invalid value, expected less than: ") + QString::asprintf("%d", miMax));
        valid = false;
    }
    return valid;
}

bool XValueDescriptor::checkDouble(const QString& key, const QJsonValue& value, EventLog* log) const
{
    if (!value.isDouble()) {
        warn(log, RC_NOT_A_DOUBLE, __LINE__, key, QStringLiteral("not a double"));
        return false;
    }
    // The value is truncated to an int before it is compared with the int bounds, so 10.9 with a
    // maximum of 10 compares as 10 and passes.
    const int number = truncatedSaturated(value.toDouble());
    bool valid = true;
    if (number < miMin) {
        // The bound is printed with six decimals through fixed6.
        warn(log, RC_DOUBLE_TOO_SMALL, __LINE__, key,
             QStringLiteral("invalid value, expected at least: ") + fixed6(miMin));
        valid = false;
    }
    if (number > miMax) {
        warn(log, RC_DOUBLE_TOO_LARGE, __LINE__, key,
             QStringLiteral("invalid value, expected less than: ") + fixed6(miMax));
        valid = false;
    }
    return valid;
}

// The whole list of a simple array stands under a string key.
bool XValueDescriptor::isSimpleArrayList() const
{
    // All five conditions must hold; a simple array with a capacity of 1, for example, does not
    // count.
    return mbSimpleArray && mbArray && miArrayCapacity > 1 && miDataType != XsdEnumTypes::DT_NONE &&
           miStorage != XsdEnumTypes::IDR_NONE;
}

// "[e1|e2]" of the enumeration, then the group members closed by "]": after
// "[" without enumeration, else after U+008A.
QString XValueDescriptor::listText() const
{
    // For example, the enumeration [a, b] with the members [x] gives "[a|b]" + U+008A + "x]", and
    // the members alone give "[x]".
    QString text;
    if (!mqslEnumeration.isEmpty())
        text = QLatin1Char('[') + mqslEnumeration.join(QLatin1Char('|')) + QLatin1Char(']');
    if (!mqslGroupMembers.isEmpty()) {
        text += text.isEmpty() ? QChar(QLatin1Char('[')) : QChar(0x008A);
        text += mqslGroupMembers.join(QLatin1Char('|')) + QLatin1Char(']');
    }
    return text;
}

void XValueDescriptor::dump(const QString& indent) const
{
    // Prints one line per role: an array prints only the bracketed line, and a node that is also
    // an attribute prints two lines.
    if (mbNode && !mbArray)
        dumpLine("%s\t%c %c@ { %c, %d, %d, %d, P=%s, F=%s, '%s', '%s',\n%s\t\t%s, [%d..%d], [%d..%d], %d, %d }",
                 indent);
    if (mbArray)
        dumpLine("%s\t%c[%c] { %c, %d, %d, %d, P=%s, F=%s, %s, %s,\n%s\t\t%s, [%d..%d], [%d..%d], %d, %d }", indent);
    if (mbAttribute)
        dumpLine("%s\t%c %c= { %c, %d, %d, %d, P=%s, F=%s, '%s', '%s',\n%s\t\t%s, [%d..%d], [%d..%d], %d, %d }",
                 indent);
}

// All three formats take the same 19 arguments in this order, so a changed format must keep its
// conversions matching them.
void XValueDescriptor::dumpLine(const char* format, const QString& indent) const
{
    // The buffers from toUtf8 are temporaries that live until the end of the full expression, so
    // their pointers stay valid throughout asprintf.
    const QByteArray indentText = indent.toUtf8();
    const QString message = QString::asprintf(
        format, indentText.constData(), flag(mbAssigned, '#', '?'), flag(mbSingle, '1', '.'),
        flag(mbOptional, '+', '*'), miStorage, miDataType, miWhiteSpace, mqvPreset.toString().toUtf8().constData(),
        mqvFixed.toString().toUtf8().constData(), mqsOrigType.toUtf8().constData(), mqsRegExp.toUtf8().constData(),
        indentText.constData(), listText().toUtf8().constData(), miMin, miMax, miMinCount, miMaxCount, miExactLength,
        miFractionDigits);
    // noquote prints the message without the quotes that qDebug adds to strings.
    qDebug().noquote() << message;
}
