// readCurveObject of the program kinds: the whole kind node of the addressed
// program, inside a users tree (key prefix on, one skipped level) and in a
// material document of its own (prefix off); no reference check, nothing
// written, reported or notified; a missing program leaves the output as it
// was, a negative program index takes the first program holding the kind.
#include "Interfaces/DataInterface/Generated/AutoGenIf_Double.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Dry.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Press.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Single.h"
#include "Interfaces/DataInterface/Generated/AutoGenIf_Sinter.h"
#include "tests/Interfaces/DataInterface/ClassTestEngine.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using dataclasstest::ClassTestEngine;

// The selection the kind object's references point to.
struct Selection
{
    QString node;
    int material = 0;
    int program = 1;
};

QString curveName;

template <typename Kind>
QJsonObject readCurve(ClassTestEngine& engine, QJsonObject& tree, Selection& s, bool keyPrefix, QJsonObject out)
{
    const Kind kind(&tree, &engine.parser, &engine.log, &s.node, &s.material, &s.program, &curveName, nullptr,
                    keyPrefix, keyPrefix ? 1 : 0);
    kind.readCurveObject(out);
    return out;
}

using Reader = QJsonObject (*)(ClassTestEngine&, QJsonObject&, Selection&, bool, QJsonObject);

struct KindCase
{
    const char* kind;
    Reader read;
};

const KindCase kKinds[] = {{"Double", readCurve<AutoGenIf_Double>},
                           {"Dry", readCurve<AutoGenIf_Dry>},
                           {"Press", readCurve<AutoGenIf_Press>},
                           {"Single", readCurve<AutoGenIf_Single>},
                           {"Sinter", readCurve<AutoGenIf_Sinter>}};

QJsonObject kindNode(int temp)
{
    return QJsonObject{{QStringLiteral("NightBurn"), true},
                       {QStringLiteral("Process"),
                        QJsonObject{{QStringLiteral("Burn"), QJsonObject{{QStringLiteral("Temp"), temp}}}}}};
}

// One material whose programs are another kind's first, then the kind's own.
QJsonObject materialDocument(const QString& kind, const QString& otherKind)
{
    return QJsonObject{{QStringLiteral("_MaterialCollection"),
                        QJsonArray{QJsonObject{
                            {QStringLiteral("List"), QJsonObject{{QStringLiteral("Program"),
                                                                  QJsonArray{QJsonObject{{otherKind, kindNode(111)}},
                                                                             QJsonObject{{kind, kindNode(222)}}}}}}}}}};
}

class AutoGenKindCurveObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(engine.loaded); }

    void expectNothingWrittenOrReported(const QJsonObject& tree, const QJsonObject& before)
    {
        EXPECT_EQ(tree, before);
        EXPECT_TRUE(engine.parser.calls().isEmpty());
        EXPECT_TRUE(engine.log.entries().isEmpty());
    }

    ClassTestEngine engine;
};

TEST_F(AutoGenKindCurveObjectTest, KindNodeWithThePrefixOnAndOff)
{
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.kind);
        const QString kind = QString::fromLatin1(c.kind);
        QJsonObject document = materialDocument(kind, QStringLiteral("Other"));
        const QJsonObject documentBefore = document;
        Selection plain;
        // Without the prefix the node is not part of any path, and an empty
        // one is not checked.
        EXPECT_EQ(c.read(engine, document, plain, false, QJsonObject()), kindNode(222));
        expectNothingWrittenOrReported(document, documentBefore);

        QJsonObject users{{QStringLiteral("u7"), document}};
        const QJsonObject usersBefore = users;
        Selection prefixed{QStringLiteral("u7")};
        EXPECT_EQ(c.read(engine, users, prefixed, true, QJsonObject()), kindNode(222));
        expectNothingWrittenOrReported(users, usersBefore);
    }
}

TEST_F(AutoGenKindCurveObjectTest, MissingNodeLeavesTheOutputNegativeIndexSearches)
{
    const QJsonObject kept{{QStringLiteral("kept"), 1}};
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.kind);
        const QString kind = QString::fromLatin1(c.kind);
        QJsonObject document = materialDocument(kind, kind == QLatin1String("Dry") ? "Single" : "Dry");
        const QJsonObject before = document;
        Selection beyond{QString(), 0, 5};
        EXPECT_EQ(c.read(engine, document, beyond, false, kept), kept);
        Selection otherKind{QString(), 0, 0};
        EXPECT_EQ(c.read(engine, document, otherKind, false, kept), kept);
        Selection anyProgram{QString(), 0, -1};
        EXPECT_EQ(c.read(engine, document, anyProgram, false, kept), kindNode(222));
        Selection anyMaterial{QString(), -1, 1};
        EXPECT_EQ(c.read(engine, document, anyMaterial, false, kept), kindNode(222));
        expectNothingWrittenOrReported(document, before);
    }
}

} // namespace
