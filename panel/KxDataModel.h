#pragma once

#include <QMultiMap>
#include <QObject>
#include <QString>
#include <QVector>

// The panel editions: 2 for the edition whose device type is "Medira2",
// 4 for every other.
struct PanelType
{
    enum Value
    {
        Medira2 = 2,
        Standard = 4,
    };
};

// The numbered data ids of the model's values; the gaps are unused.
enum KxDataModelDataId
{
    KxDataModelOvenUsers = 15,
    KxDataModelOvenTimes = 16,
    KxDataModelBrandCurrentSection = 19,
    KxDataModelNightBrand = 20,
    KxDataModelOvenStates = 37,
    KxDataModelOvenTypes = 38,
    KxDataModelActiveStandby = 39,
    KxDataModelCurrentUser = 40,
    KxDataModelCurrentProduct = 42,
    KxDataModelCurrentProgram = 43,
    KxDataModelCurrentProductType = 44,
    KxDataModelSingleOvenMode = 59,
    KxDataModelVacEvacTime = 65,
    KxDataModelShutdownStatus = 105,
    KxDataModelShutdownTimeOut = 111,
    KxDataModelPanelType = 129,
    KxDataModelOvenShutdown = 137,
};

// The process-wide store of panel-wide values and of per-oven values (index
// = oven number 0 to 3). A setter stores a value only when it changes and
// then notifies the observers of the value's data id. A per-oven setter
// with an index outside 0 to 3 does nothing. Setters run on the GUI thread;
// there is no lock.
class KxDataModel : public QObject
{
    Q_OBJECT

public:
    using OvenState = int;
    using OvenType = int;

    static constexpr int mciOvenCount = 4;

    // Told, without arguments, that a value of its data id has changed.
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void changed() = 0;
    };

    static KxDataModel* instance();

    QVector<OvenState>& getOvenStates() { return m_ovenStates; }
    int getShutdownTimeOut() const { return m_shutdownTimeOut; }
    int getPanelType() const { return m_panelType; }

    // Registers the observer under the data id; the model does not own it.
    void addObserver(int dataId, Observer* observer);
    // Calls every observer registered under the data id (the newest
    // registration first).
    void notify(int dataId);

public slots:
    void setOvenUsersInx(int inx, QString value);
    void setOvenTimesInx(int inx, int value);
    void setBrandCurrentSectionInx(int inx, int value);
    void setNightBrandInx(int inx, bool value);
    void setOvenStatesInx(int inx, KxDataModel::OvenState value);
    void setOvenTypesInx(int inx, KxDataModel::OvenType value);
    void setActiveStandbyInx(int inx, int value);
    void setCurrentUser(QString value);
    void setCurrentProductInx(int inx, QString value);
    void setCurrentProgramInx(int inx, QString value);
    void setCurrentProductTypeInx(int inx, int value);
    void setSingleOvenMode(int value);
    void setVacEvacTimeInx(int inx, int value);
    void setShutdownStatus(int value);
    void setShutdownTimeOut(int value);
    void setPanelType(PanelType::Value value);
    void setOvenShutdownInx(int inx, bool value);

private:
    KxDataModel();

    template <class Value> void store(Value& member, const Value& value, int dataId);
    template <class Value> void storeAt(QVector<Value>& member, int inx, const Value& value, int dataId);

    static KxDataModel* s_instance;

    QMultiMap<int, Observer*> m_observers;
    QVector<QString> m_ovenUsers;
    QVector<int> m_ovenTimes;
    QVector<int> m_brandCurrentSection;
    QVector<bool> m_nightBrand;
    QVector<OvenState> m_ovenStates;
    QVector<OvenType> m_ovenTypes;
    QVector<int> m_activeStandby;
    QString m_currentUser;
    QVector<QString> m_currentProduct;
    QVector<QString> m_currentProgram;
    QVector<int> m_currentProductType;
    int m_singleOvenMode;
    QVector<int> m_vacEvacTime;
    int m_shutdownStatus;
    int m_shutdownTimeOut;
    int m_panelType;
    QVector<bool> m_ovenShutdown;
};
