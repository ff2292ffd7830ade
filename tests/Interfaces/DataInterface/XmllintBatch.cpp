/*
 * Runs xmllint once over all files against one schema and sorts its report into the set of
 * accepted files. run clears both members first, so accepted() and output() describe only the
 * latest run.
 */
#include "tests/Interfaces/DataInterface/XmllintBatch.h"

#include <QProcess>
#include <QStandardPaths>

namespace datamodeltest {

namespace {

// Long enough for a loaded machine; only a hanging child is to be caught.
const int kFinishMilliseconds = 60000;

const QString kValidates = QStringLiteral(" validates");
const QString kFails = QStringLiteral(" fails to validate");

} // namespace

bool XmllintBatch::run(const QString& schema, const QStringList& files)
{
    mqsetAccepted.clear();
    mqsOutput.clear();
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty()) {
        mqsOutput = QStringLiteral("xmllint is missing (package libxml2-utils)");
        return false;
    }
    QProcess process;
    // Verdicts and errors come through one stream, read as a whole once the process ends.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(xmllint, QStringList{QStringLiteral("--noout"), QStringLiteral("--schema"), schema} + files);
    // On timeout the child is killed and waited for again before the QProcess goes out of scope.
    if (!process.waitForFinished(kFinishMilliseconds)) {
        process.kill();
        process.waitForFinished();
        mqsOutput = QStringLiteral("xmllint did not finish");
        return false;
    }
    mqsOutput = QString::fromUtf8(process.readAll());
    QSet<QString> judged;
    for (const QString& line : mqsOutput.split(QLatin1Char('\n'))) {
        if (line.endsWith(kValidates)) {
            // For "/t/a.xml validates" the file is "/t/a.xml"; it must equal the path given in
            // files for the final check to count it.
            const QString file = line.chopped(kValidates.size());
            mqsetAccepted.insert(file);
            judged.insert(file);
        } else if (line.endsWith(kFails)) {
            judged.insert(line.chopped(kFails.size()));
        }
    }
    for (const QString& file : files) {
        if (!judged.contains(file))
            return false;
    }
    return true;
}

} // namespace datamodeltest
