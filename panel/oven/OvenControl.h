#pragma once

#include <QList>
#include <QObject>
#include <QQmlListProperty>
#include <QTimer>
#include <QVariantList>

class Oven;
class QQmlEngine;

// The QML context object "ovenInterface": the list of the connected ovens as
// Oven objects, rebuilt when the number of occupied slots changes (looked at
// on the facade's signal and on each of its polls), and the facade's
// once-a-second refresh passed on to QML; at start-up it looks for the
// interface box until it finds one. Its unit registers the
// oven object at program start as the uncreatable QML type "Oven" of module
// "OvenControl". Lives on the GUI thread.
class OvenControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQmlListProperty<Oven> installedOvenList READ installedOvenList NOTIFY ovenListChanged)

public:
    static const int Oven_TypeId;

    // Registers itself in the engine's root context, follows the facade's
    // signals and runs the first interface-box detection step.
    OvenControl(QQmlEngine* engine, QObject* parent = nullptr);
    ~OvenControl() override;

    QQmlListProperty<Oven> installedOvenList();

signals:
    void ovenListChanged();
    void updateStatusOfCurrentOven();

public slots:
    void updateOvenList();
    void collectStatusOfCurrentOven();

private slots:
    // One interface-box detection step. Without a box the next step follows
    // after the link timing's detection interval; a box found asks every
    // oven to reconnect, so that its new oven object initialises the box;
    // after that detection stops.
    void pollIfBox();

public:
    // Always empty; with the debug flag the call is logged as deprecated.
    Q_INVOKABLE QVariantList restoreProgram(int oven);
    Q_INVOKABLE QList<Oven*> getOvenList() const;

private:
    static int countConnectedOvens();
    void rebuildOvens();

    QQmlEngine* mpEngine;
    QList<Oven*> mOvens;
    QQmlListProperty<Oven> mOvenListProperty;
    int mOvenCount;
    QTimer mDetectionTimer;
};
