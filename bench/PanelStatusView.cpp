/*
 * Keeps an offscreen QQuickView and an oven list built on the view's engine, loads a QML file into
 * the view, and runs the event loop until the list reaches a given size.
 */
#include "bench/PanelStatusView.h"

#include "panel/oven/OvenControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlError>
#include <QUrl>

#include <cstdio>

namespace bench {

PanelStatusView::PanelStatusView()
    : mView()
    , mOvenList(std::make_unique<OvenControl>(mView.engine()))
{}

// The view's bindings read the oven list: they go first.
PanelStatusView::~PanelStatusView()
{
    mView.setSource(QUrl());
    mOvenList.reset();
}

bool PanelStatusView::show(const QString& qmlFile)
{
    mView.setSource(QUrl::fromLocalFile(qmlFile));
    if (mView.status() != QQuickView::Ready) {
        for (const QQmlError& error : mView.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return false;
    }
    mView.show();
    return true;
}

bool PanelStatusView::waitForOvens(int count, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The size must match exactly, so a list that grows past count keeps waiting until timeoutMs.
    while (mOvenList->getOvenList().size() != count) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        // Each pass handles events for up to 50 ms before the timeout is checked again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

} // namespace bench
