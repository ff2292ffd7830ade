/*
 * Checks a QMetaObject's own methods against a table of rows in order, one gtest expectation per
 * attribute; starting at methodOffset skips the inherited methods.
 */
#include "tests/support/MetaObjectBoundary.h"

#include <gtest/gtest.h>

#include <QList>

namespace testsupport {

void expectMethods(const QMetaObject& meta, const std::vector<MethodRow>& rows)
{
    // ASSERT returns from the function on a count mismatch, so the loop below never indexes past
    // the rows or past the class's methods.
    ASSERT_EQ(meta.methodCount() - meta.methodOffset(), int(rows.size())) << meta.className();
    for (int i = 0; i < int(rows.size()); ++i) {
        const QMetaMethod method = meta.method(meta.methodOffset() + i);
        EXPECT_EQ(method.methodType(), rows[i].kind) << rows[i].signature;
        EXPECT_EQ(method.access(), QMetaMethod::Public) << rows[i].signature;
        EXPECT_EQ(method.methodSignature(), QByteArray(rows[i].signature)) << i;
        EXPECT_STREQ(method.typeName(), rows[i].returnType) << rows[i].signature;
        if (rows[i].kind != QMetaMethod::Signal)
            continue;
        QList<QByteArray> names;
        for (const char* name : rows[i].names)
            names.append(name);
        EXPECT_EQ(method.parameterNames(), names) << rows[i].signature;
    }
}

} // namespace testsupport
