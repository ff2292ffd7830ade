#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace datamodeltest {

// One xmllint run that validates many files against one schema, so that a
// table of cases costs one child process instead of one per case.
class XmllintBatch
{
public:
    // Validates every file (absolute paths) against schema. False when
    // xmllint is missing, did not finish, or did not judge every file;
    // output() then says why.
    bool run(const QString& schema, const QStringList& files);

    bool accepted(const QString& file) const { return mqsetAccepted.contains(file); }
    // What xmllint wrote, for failure messages.
    const QString& output() const { return mqsOutput; }

private:
    QSet<QString> mqsetAccepted;
    QString mqsOutput;
};

} // namespace datamodeltest
