#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class EventLog;
class GenericParser;
class GenericValidator;
class ValidatorNode;

// Writes the benchmark's data set into a folder: users, each with materials
// of programs of all five kinds in turn, one material template and the
// settings; or a desktops root (writeDesktops). Every document is built with the engine's validated writes
// (setValue, setArray) against the loaded schema set, its values the
// presets (fixed values where there are some; a sample where a preset
// breaks its own facets), with codes and localised names of its own, and
// written with the engine's XML writer, in one of two layouts:
//   Bench (one template for all):      Store (the data store's folders):
//   users/<user>/User.xml              user/<user>/User.xml
//   users/<user>/materials/<m>.xml     user/<user>/<m>.xml
//   templates/<template>.xml           user/<user>/<template>.xml
//   Settings.xml                       settings/Settings.xml
// The store's loader reads the files of each user folder and no
// sub-folders, so the Store layout keeps them flat and gives every user its
// own copy of the template.
class DataSetWriter
{
public:
    struct Size
    {
        int users = 50;
        int materialsPerUser = 10;
        int programsPerMaterial = 20;
    };

    // A desktops root: desktops "D01", "D02", ... of linksPerDesktop links
    // each, and the desktop "Big" of bigLinks links, the first bigResources
    // of them picture links to "R001.png", "R002.png", ... of its folder
    // (the files are the caller's); the other links take the six link types
    // in turn. "DesktopCollection.xml" selects "D01". With
    // resourcesPerDesktop the first links of every "Dnn" are pictures of
    // its folder in the same way.
    struct DesktopSize
    {
        int desktops = 20;
        int linksPerDesktop = 500;
        int bigLinks = 2000;
        int bigResources = 200;
        int resourcesPerDesktop = 0;
    };

    enum class Layout
    {
        Bench,
        Store
    };

    // One written file: its folder, its name in it, its document root.
    struct File
    {
        QString dir;
        QString name;
        QString root;
        qint64 bytes = 0;
    };

    DataSetWriter(GenericParser& parser, const GenericValidator& validator, EventLog& log);

    // False at the first document that could not be built without a report
    // or not be written; failure() then tells which.
    bool write(const QString& folder, const Size& size, Layout layout = Layout::Bench);

    // The desktops root into the folder: every desktop in a folder named
    // by its code, "DesktopCollection.xml" beside them.
    bool writeDesktops(const QString& folder, const DesktopSize& size);

    const QVector<File>& files() const { return mFiles; }
    const QString& failure() const { return mqsFailure; }

    // Loads the schema set with the data store's validator and writes the
    // data set; false, with the reason on standard error, when either fails.
    static bool writeWithSchemaSet(const QString& schemaSet, const QString& folder, const Size& size,
                                   Layout layout, QVector<File>& files);
    static bool writeDesktopsWithSchemaSet(const QString& schemaSet, const QString& folder, const DesktopSize& size,
                                           QVector<File>& files);

private:
    struct Label
    {
        QString code;
        QString name;
    };

    QJsonObject userDocument(int user);
    QJsonObject materialDocument(int user, int material, int programs);
    QJsonObject templateDocument();
    QJsonObject settingsDocument();
    QJsonObject program(int index, const Label& label);
    const QJsonObject& presetProgram(const QString& kind);
    QJsonObject desktopDocument(const QString& code, int order, int links, int resources);
    QJsonObject link(int index, int resources, const Label& label);
    const QJsonObject& presetLink();

    void fillNode(QJsonObject& data, const QString& root, const ValidatorNode& node, const QString& path,
                  QVector<int>& indexes, const Label& label);
    void fillNames(QJsonObject& data, const QString& root, const QString& path, QVector<int>& indexes,
                   const Label& label);
    void setLeaf(QJsonObject& data, const QString& root, const QString& path, const QVariant& value,
                 const QVector<int>& indexes);
    QVariant leafValue(const ValidatorNode& node, const Label& label) const;
    const ValidatorNode& rootNode(const QString& root) const;

    bool writeDocument(const QJsonObject& document, const QString& root, const QString& dir, const QString& name);
    void fail(const QString& what);

    GenericParser& mParser;
    const GenericValidator& mValidator;
    EventLog& mLog;
    QHash<QString, QJsonObject> mqhashPresetPrograms;
    QJsonObject mPresetLink;
    QVector<File> mFiles;
    QString mqsFailure;
};
