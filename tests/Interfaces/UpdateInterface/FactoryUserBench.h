#pragma once

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/UpdateInterface/UpdateHelper.h"
#include "tests/Interfaces/DataInterface/StoreRoot.h"

#include <QJsonValue>
#include <QList>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace updatetest {

// One item of the change list: type, material, program, modified.
struct ChangeItem
{
    int type;
    QString material;
    QString program;
    bool modified;
};

bool operator==(const ChangeItem& a, const ChangeItem& b);
std::ostream& operator<<(std::ostream& os, const ChangeItem& item);

// The data store over a copy of the panel's sample data below a temporary
// root, and the update service started over it. Packages of the factory
// user are made by the store's own export from an edited copy of the
// factory user; the installed factory user stays the sample's.
class FactoryUserBench
{
public:
    FactoryUserBench();
    ~FactoryUserBench();

    // Loads a store, applies edit to its data, saves the materials of "OZRI",
    // has editFiles change the files of its folder, exports it as the
    // package "Ozri.2kxu" into the user root and puts the sample's factory
    // user back on the disk.
    bool makePackage(const std::function<void(DataStoreParser&)>& edit,
                     const std::function<void(const QString& folder)>& editFiles = {});
    // A fresh start-up: the store's load, then the update service.
    bool startUp();

    DataStoreParser& store() { return *access->getDataStoreParser(); }
    QList<ChangeItem> changes();
    // The codes of the materials of a user, and one value of its tree.
    QStringList materialsOf(const QString& userCode);
    QJsonValue factoryValue(const QStringList& keys);

    QString usersPath(const QString& relative = QString()) const;
    QString stagingRoot() const;

    QQmlEngine engine;
    datastoretest::StoreRoot root;
    std::unique_ptr<DataStoreAccess> access;
    std::unique_ptr<UpdateHelper> helper;
};

// Keys into the data root of program <code> of material <material> of the
// factory user, below its kind node, or of the material itself.
QStringList programKeys(DataStoreParser& store, const QString& material, const QString& program,
                        const QStringList& below);
QStringList materialKeys(DataStoreParser& store, const QString& material, const QStringList& below);

} // namespace updatetest
