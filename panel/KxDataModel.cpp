/*
 * Keeps the panel's shared values, panel-wide and per oven, in a single lazily created instance
 * and tells registered observers when one changes. Each setter forwards to store or storeAt with
 * its data id; these compare first, write only a changed value and then call notify, which calls
 * every observer registered under that id. Observers are kept in a multimap by data id and are
 * neither owned nor removed by the model.
 */
#include "panel/KxDataModel.h"

#include <QList>

// Stays null until the first instance() call and is never reset, so the model lives for the rest
// of the process.
KxDataModel* KxDataModel::s_instance = nullptr;

namespace {
// The shutdown time-out the model starts with, until setShutdownTimeOut replaces it.
const int mciDefaultShutdownTimeOut = 40;
} // namespace

// Every per-oven vector starts with mciOvenCount entries, which is the range storeAt accepts.
// Section numbers start at -1, and the current user starts as "Labor".
KxDataModel::KxDataModel()
    : m_ovenUsers(mciOvenCount)
    , m_ovenTimes(mciOvenCount, 0)
    , m_brandCurrentSection(mciOvenCount, -1)
    , m_nightBrand(mciOvenCount, false)
    , m_ovenStates(mciOvenCount, 0)
    , m_ovenTypes(mciOvenCount, 0)
    , m_activeStandby(mciOvenCount, 0)
    , m_currentUser(QStringLiteral("Labor"))
    , m_currentProduct(mciOvenCount)
    , m_currentProgram(mciOvenCount)
    , m_currentProductType(mciOvenCount, 0)
    , m_singleOvenMode(0)
    , m_vacEvacTime(mciOvenCount, 0)
    , m_shutdownStatus(0)
    , m_shutdownTimeOut(mciDefaultShutdownTimeOut)
    , m_panelType(PanelType::Standard)
    , m_ovenShutdown(mciOvenCount, false)
{}

KxDataModel* KxDataModel::instance()
{
    // The check and the creation run without a lock.
    if (!s_instance)
        s_instance = new KxDataModel();
    return s_instance;
}

void KxDataModel::addObserver(int dataId, Observer* observer)
{
    // A multimap keeps duplicates: registering the same observer twice under one id makes each
    // notify call it twice.
    m_observers.insert(dataId, observer);
}

void KxDataModel::notify(int dataId)
{
    // Observers are copied out before any is called, so an observer registered from inside
    // changed() is first called on the next notify.
    const QList<Observer*> observers = m_observers.values(dataId);
    for (Observer* observer : observers)
        observer->changed();
}

template <class Value> void KxDataModel::store(Value& member, const Value& value, int dataId)
{
    // An equal value ends here with no notification, so setting a value to what it already holds
    // never wakes the observers.
    if (member == value)
        return;
    member = value;
    notify(dataId);
}

template <class Value> void KxDataModel::storeAt(QVector<Value>& member, int inx, const Value& value, int dataId)
{
    // An index outside the vector is ignored without a message, as is an unchanged value:
    // setOvenTimesInx(4, 10) does nothing, since the vectors hold indices 0 to 3.
    if (inx < 0 || inx >= member.size() || member.at(inx) == value)
        return;
    member[inx] = value;
    notify(dataId);
}

void KxDataModel::setOvenUsersInx(int inx, QString value)
{
    storeAt(m_ovenUsers, inx, value, KxDataModelOvenUsers);
}

void KxDataModel::setOvenTimesInx(int inx, int value)
{
    storeAt(m_ovenTimes, inx, value, KxDataModelOvenTimes);
}

void KxDataModel::setBrandCurrentSectionInx(int inx, int value)
{
    storeAt(m_brandCurrentSection, inx, value, KxDataModelBrandCurrentSection);
}

void KxDataModel::setNightBrandInx(int inx, bool value)
{
    storeAt(m_nightBrand, inx, value, KxDataModelNightBrand);
}

void KxDataModel::setOvenStatesInx(int inx, KxDataModel::OvenState value)
{
    storeAt(m_ovenStates, inx, value, KxDataModelOvenStates);
}

void KxDataModel::setOvenTypesInx(int inx, KxDataModel::OvenType value)
{
    storeAt(m_ovenTypes, inx, value, KxDataModelOvenTypes);
}

void KxDataModel::setActiveStandbyInx(int inx, int value)
{
    storeAt(m_activeStandby, inx, value, KxDataModelActiveStandby);
}

void KxDataModel::setCurrentUser(QString value)
{
    store(m_currentUser, value, KxDataModelCurrentUser);
}

void KxDataModel::setCurrentProductInx(int inx, QString value)
{
    storeAt(m_currentProduct, inx, value, KxDataModelCurrentProduct);
}

void KxDataModel::setCurrentProgramInx(int inx, QString value)
{
    storeAt(m_currentProgram, inx, value, KxDataModelCurrentProgram);
}

void KxDataModel::setCurrentProductTypeInx(int inx, int value)
{
    storeAt(m_currentProductType, inx, value, KxDataModelCurrentProductType);
}

void KxDataModel::setSingleOvenMode(int value)
{
    store(m_singleOvenMode, value, KxDataModelSingleOvenMode);
}

void KxDataModel::setVacEvacTimeInx(int inx, int value)
{
    storeAt(m_vacEvacTime, inx, value, KxDataModelVacEvacTime);
}

void KxDataModel::setShutdownStatus(int value)
{
    store(m_shutdownStatus, value, KxDataModelShutdownStatus);
}

void KxDataModel::setShutdownTimeOut(int value)
{
    store(m_shutdownTimeOut, value, KxDataModelShutdownTimeOut);
}

void KxDataModel::setPanelType(PanelType::Value value)
{
    // The enum is stored as its int value, so Medira2 is held as 2 and Standard as 4, which is
    // what getPanelType returns.
    store(m_panelType, static_cast<int>(value), KxDataModelPanelType);
}

void KxDataModel::setOvenShutdownInx(int inx, bool value)
{
    storeAt(m_ovenShutdown, inx, value, KxDataModelOvenShutdown);
}
