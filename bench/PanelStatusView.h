#pragma once

#include <QQuickView>

#include <memory>

class OvenControl;

namespace bench {

// The benchmark's QML side: an offscreen QQuickView with the panel's real
// oven list (OvenControl, context property "ovenInterface") and a view that
// refreshes the ovens as the stand-in main view does.
class PanelStatusView
{
public:
    PanelStatusView();
    ~PanelStatusView();

    QQmlEngine* engine() { return mView.engine(); }
    OvenControl* ovenList() { return mOvenList.get(); }

    // Loads and shows the QML file; false with its errors printed.
    bool show(const QString& qmlFile);
    // Runs the event loop until the list holds count ovens; false after
    // timeoutMs.
    bool waitForOvens(int count, int timeoutMs);

private:
    QQuickView mView;
    std::unique_ptr<OvenControl> mOvenList;
};

} // namespace bench
