#include "panel/oven/OvenControl.h"

#include "panel/CBrx2Core.h"
#include "panel/CoreComManager.h"
#include "panel/DebugHelper.h"
#include "panel/KxUpdater.h"
#include "panel/oven/IfBoxCom.h"
#include "panel/oven/Oven.h"

#include <QDebug>
#include <QtQml>

const int OvenControl::Oven_TypeId =
    qmlRegisterUncreatableType<Oven>("OvenControl", 1, 0, "Oven", QStringLiteral("unexpected error"));

namespace {
const int mciSlotCount = 4;
// Results of the interface box's detection (the third, -1, means found
// before).
const int mciBoxFound = 0;
const int mciNoBox = 1;
} // namespace

OvenControl::OvenControl(QQmlEngine* engine, QObject* parent)
    : QObject(parent)
    , mpEngine(engine)
    , mOvenListProperty(this, &mOvens)
    , mOvenCount(0)
{
    mpEngine->rootContext()->setContextProperty(QStringLiteral("ovenInterface"), this);
    KxUpdater* const facade = KxUpdater::instance();
    connect(facade, &KxUpdater::connectedOvenChaged, this, &OvenControl::updateOvenList);
    // The poll compares the count as well: an oven can leave unannounced.
    // One that arrived while another left kept the count, so no listed
    // object watches it, and its machine leaves for a state that says
    // nothing. The list is rebuilt before QML is asked to refresh.
    connect(facade, &KxUpdater::statusHasToBeCollected, this, &OvenControl::updateOvenList);
    connect(facade, &KxUpdater::statusHasToBeCollected, this, &OvenControl::collectStatusOfCurrentOven);
    connect(&mDetectionTimer, &QTimer::timeout, this, &OvenControl::pollIfBox);
    mDetectionTimer.setSingleShot(true);
    pollIfBox();
}

OvenControl::~OvenControl()
{
    qDeleteAll(mOvens);
}

QQmlListProperty<Oven> OvenControl::installedOvenList()
{
    return mOvenListProperty;
}

int OvenControl::countConnectedOvens()
{
    int count = 0;
    for (int slot = 0; slot < mciSlotCount; ++slot)
        if (CoreComManager::instance().getCore(static_cast<unsigned>(slot)))
            ++count;
    return count;
}

void OvenControl::updateOvenList()
{
    const int count = countConnectedOvens();
    if (count == mOvenCount)
        return;
    if (DebugHelper::instance()->isDebuggingActivated())
        qDebug() << "newOvenCount is: " << count << "oldOvenCount was: " << mOvenCount;
    mOvenCount = count;
    rebuildOvens();
}

// The objects of the old list are released once the new list is announced,
// so that QML has let go of them; nothing else holds an oven object.
void OvenControl::rebuildOvens()
{
    const QList<Oven*> previous = mOvens;
    mOvens.clear();
    for (int slot = 0; slot < mciSlotCount; ++slot) {
        const CoreComManager::Connection core = CoreComManager::instance().getCore(static_cast<unsigned>(slot));
        if (!core) {
            qDebug() << "Core with Number " << slot << " is NULL!";
            continue;
        }
        Oven* const oven = new Oven(this);
        oven->setOvenNumber(core->GetPosition());
        mOvens.append(oven);
    }
    emit ovenListChanged();
    for (Oven* oven : previous)
        oven->deleteLater();
}

void OvenControl::collectStatusOfCurrentOven()
{
    emit updateStatusOfCurrentOven();
}

void OvenControl::pollIfBox()
{
    IfBoxCom* const box = IfBoxCom::GetInstance();
    if (!box)
        return;
    switch (box->Detect()) {
    case mciBoxFound:
        if (DebugHelper::instance()->isDebuggingActivated())
            qDebug() << "check Init if box initialisation is set!";
        for (int slot = 0; slot < mciSlotCount; ++slot)
            KxUpdater::instance()->reconnectOven(slot);
        break;
    case mciNoBox:
        mDetectionTimer.start(CoreComManager::instance().timing().ifBoxDetectionIntervalMs);
        break;
    default:
        break;
    }
}

QVariantList OvenControl::restoreProgram(int oven)
{
    Q_UNUSED(oven)
    if (DebugHelper::instance()->isDebuggingActivated())
        qDebug() << "restoreProgram is deprecated!!--> List always empty";
    return QVariantList();
}

QList<Oven*> OvenControl::getOvenList() const
{
    return mOvens;
}
