#include "panel/PanelAssembly.h"

#include "Interfaces/DataInterface/DataStoreAccess.h"
#include "Interfaces/DataInterface/DataStoreParser.h"
#include "Interfaces/DataInterface/DesktopAdmin.h"
#include "Interfaces/UpdateInterface/DataExportController.h"
#include "Interfaces/UpdateInterface/UpdateHelper.h"
#include "MemoryMonitor/YzMmLogger.h"
#include "panel/CoreComManager.h"
#include "panel/KxDataModel.h"
#include "panel/QQuickviewController.h"
#include "panel/devices/ImageTransfer.h"
#include "panel/devices/LanguageController.h"
#include "panel/devices/PDFLoader.h"
#include "panel/devices/VirtualInputHelper.h"
#include "panel/network/UdpServer.h"
#include "panel/network/WLanInterface.h"
#include "panel/oven/KxOvenStatemachine.h"
#include "panel/oven/OvenControl.h"
#include "platform/SystemPaths.h"
#include "tests/support/HangBound.h"
#include "tests/support/QtMessageCapture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QStringList>
#include <QTest>

#include <memory>

namespace {

template <typename T>
bool isA(QObject* object)
{
    return qobject_cast<T*>(object) != nullptr;
}

// The context properties in the order they must come into being, each with
// the class of its object.
const struct
{
    const char* name;
    bool (*isItsClass)(QObject*);
} kContextObjects[] = {
    {"languageInterface", isA<LanguageController>},
    {"datastoreInterface", isA<DataStoreParser>},
    {"desktopInterface", isA<DesktopAdmin>},
    {"virtualInputInterface", isA<VirtualInputHelper>},
    {"ovenInterface", isA<OvenControl>},
    {"updateInterface", isA<UpdateHelper>},
    {"exportDataInterface", isA<DataExportController>},
    {"memoryInfoInterface", isA<YzMmLogger>},
    {"wlanInterface", isA<WLanInterface>},
    {"imageInterface", isA<ImageTransfer>},
    {"pdfReader", isA<PDFLoader>},
    {"udpServer", isA<UdpServer>},
};

const QStringList kContextProperties = [] {
    QStringList names;
    for (const auto& object : kContextObjects)
        names.append(QString::fromLatin1(object.name));
    return names;
}();

// The data store's folders lie below root, the schemas are the generated
// set.
PanelStartupSettings testSettings(const testsupport::TempDir& root)
{
    PanelStartupSettings settings = PanelStartupSettings::defaults();
    settings.mainView = QStringLiteral("/views/main/MainView.qml");
    settings.quadrellView = QStringLiteral("/views/quadrell/MainView.qml");
    settings.guiType2View = QStringLiteral("/views/type2/MainView.qml");
    settings.xsdFolder = QStringLiteral(KILN_SCHEMA_SET_DIR);
    settings.settingsFolder = root.filePath(QStringLiteral("s"));
    settings.userFolder = root.filePath(QStringLiteral("u"));
    settings.desktopFolder = root.filePath(QStringLiteral("d"));
    settings.linkService = QStringLiteral("0");
    settings.discoveryNetwork.bindAddress = QStringLiteral("127.0.0.1");
    settings.discoveryNetwork.requestPort = 0;
    settings.discoveryNetwork.sharePort = 0;
    return settings;
}

// A QML object whose binding lists the context properties that exist. The
// engine re-evaluates bindings whenever a context property is added, so the
// log holds one entry per addition.
QByteArray recorderSource()
{
    QByteArray checks;
    for (const QString& name : kContextProperties)
        checks +=
            (checks.isEmpty() ? "" : ", ") + QStringLiteral("typeof %1 !== 'undefined' ? '%1' : ''").arg(name).toUtf8();
    return "import QtQuick 2.15\nQtObject {\n"
           "    property var log: []\n"
           "    property string present: [" +
           checks +
           "].filter(function(n) { return n !== '' }).join(',')\n"
           "    onPresentChanged: log.push(present)\n}\n";
}

class PanelAssemblyTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }

    // The oven list's look for the interface box stays in the temporary
    // folder.
    void SetUp() override { platform::SystemPaths::setRoot(root.path()); }
    void TearDown() override { platform::SystemPaths::setRoot(QString()); }

    // The assembly and its objects live until the process ends, as in the
    // program.
    PanelAssembly& keptAssembly(const PanelStartupSettings& settings)
    {
        static auto* const assemblies = new QList<PanelAssembly*>;
        assemblies->append(new PanelAssembly(settings));
        // As in the program, the oven link starts before the context objects.
        assemblies->last()->startOvenLink();
        return *assemblies->last();
    }

    QObject* contextObject(const char* name) const
    {
        return window.engine()->rootContext()->contextProperty(QString::fromLatin1(name)).value<QObject*>();
    }

    testsupport::TempDir root;
    QQuickviewController window;
};

TEST_F(PanelAssemblyTest, ContextPropertiesComeIntoBeingInOrder)
{
    QQmlComponent component(window.engine());
    component.setData(recorderSource(), QUrl());
    std::unique_ptr<QObject> recorder(component.create(window.engine()->rootContext()));
    ASSERT_NE(recorder, nullptr) << component.errorString().toStdString();

    keptAssembly(testSettings(root))
        .createContextObjects(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), window.engine(), &window);

    QStringList added;
    QStringList before;
    for (const QVariant& entry : QQmlProperty::read(recorder.get(), QStringLiteral("log")).toList()) {
        const QStringList present = entry.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& name : present)
            if (!before.contains(name))
                added.append(name);
        before = present;
    }
    EXPECT_EQ(added, kContextProperties);
    for (const auto& object : kContextObjects)
        EXPECT_TRUE(object.isItsClass(contextObject(object.name))) << object.name;
    // The PDF loader also gives the pages to QML images.
    auto* const pdfLoader = qobject_cast<PDFLoader*>(contextObject("pdfReader"));
    ASSERT_NE(pdfLoader, nullptr);
    EXPECT_EQ(window.engine()->imageProvider(QStringLiteral("pdfReader")),
              static_cast<QQmlImageProviderBase*>(pdfLoader));
}

// The assembly's registration of the PDF pages: an image in the main
// view's engine shows a page of a document at 150 dpi (200 x 100 points).
TEST_F(PanelAssemblyTest, PdfPagesReachQmlImagesThroughTheRegistration)
{
    keptAssembly(testSettings(root))
        .createContextObjects(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), window.engine(), &window);
    const QString pdf = root.filePath(QStringLiteral("page.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, 100, 100), Qt::black);
    }
    QQmlComponent component(window.engine());
    component.setData("import QtQuick 2.15\nImage { source: \"image://pdfReader/" + pdf.toUtf8() + "/0\" }\n", QUrl());
    std::unique_ptr<QObject> image(component.create());
    ASSERT_TRUE(image) << component.errorString().toStdString();
    const int loading = 2; // Image.Loading
    const int ready = 1;   // Image.Ready
    EXPECT_TRUE(
        QTest::qWaitFor([&image] { return image->property("status").toInt() != loading; }, testsupport::hangBoundMs()));
    EXPECT_EQ(image->property("status").toInt(), ready);
    EXPECT_NEAR(image->property("implicitWidth").toReal(), 417, 1);
    EXPECT_NEAR(image->property("implicitHeight").toReal(), 208, 1);
}

struct GuiTypeCase
{
    int guiType;
    const char* mainView;
};

class PanelAssemblyGuiType : public PanelAssemblyTest, public ::testing::WithParamInterface<GuiTypeCase>
{
};

// The GUI type of the settings file in the settings folder is given back
// and selects the path the picture viewer receives; the data store was
// loaded and received the show-status flag.
TEST_P(PanelAssemblyGuiType, SelectsTheMainViewForThePictureViewer)
{
    ASSERT_TRUE(root.write(QStringLiteral("s/Settings.xml"),
                           QStringLiteral("<Settings><Current><DeviceType>Medira2</DeviceType><GuiType>%1</GuiType>"
                                          "</Current></Settings>\n")
                               .arg(GetParam().guiType)
                               .toUtf8()));
    PanelStartupSettings settings = testSettings(root);
    settings.showStatus = true;
    const int guiType = keptAssembly(settings).createContextObjects(
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()), window.engine(), &window);
    EXPECT_EQ(guiType, GetParam().guiType);
    auto* const imageTransfer = qobject_cast<ImageTransfer*>(contextObject("imageInterface"));
    ASSERT_NE(imageTransfer, nullptr);
    EXPECT_EQ(imageTransfer->getPathToStorageArea(ImageTransfer::OzriApp) + QStringLiteral("MainView.qml"),
              QString::fromLatin1(GetParam().mainView));
    EXPECT_EQ(imageTransfer->getPathToStorageArea(ImageTransfer::Desktop), root.filePath(QStringLiteral("d")));
    ASSERT_NE(DataStoreAccess::mpMyselfDSA, nullptr);
    auto* const parser = qobject_cast<DataStoreParser*>(contextObject("datastoreInterface"));
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser, DataStoreAccess::mpMyselfDSA->getDataStoreParser());
    EXPECT_EQ(parser->getDeviceType(), QStringLiteral("Medira2"));
    EXPECT_TRUE(parser->getShowStatus());
}

INSTANTIATE_TEST_SUITE_P(GuiTypes, PanelAssemblyGuiType,
                         ::testing::Values(GuiTypeCase{0, "/views/main/MainView.qml"},
                                           GuiTypeCase{1, "/views/quadrell/MainView.qml"},
                                           GuiTypeCase{2, "/views/type2/MainView.qml"},
                                           GuiTypeCase{3, "/views/main/MainView.qml"}));

// The oven link's start creates the four machines, selects the default
// user and starts the facade with its oven server on the settings' service.
TEST_F(PanelAssemblyTest, OvenLinkStartCreatesMachinesUserAndFacade)
{
    keptAssembly(testSettings(root));
    for (int oven = 0; oven < 4; ++oven)
        EXPECT_NE(KxOvenStatemachine::getInstance(oven), nullptr);
    EXPECT_GT(CoreComManager::instance().boundPort(), 0);
    // The model's current user is stored: setting it again changes nothing.
    // The model keeps its observers for the process, so this one lives as
    // long.
    struct Counter : KxDataModel::Observer
    {
        void changed() override { ++calls; }
        int calls = 0;
    };
    static Counter* const counter = [] {
        auto* observer = new Counter;
        KxDataModel::instance()->addObserver(KxDataModelCurrentUser, observer);
        return observer;
    }();
    counter->calls = 0;
    KxDataModel::instance()->setCurrentUser(QStringLiteral("OZRI"));
    EXPECT_EQ(counter->calls, 0);
    KxDataModel::instance()->setCurrentUser(QStringLiteral("other"));
    EXPECT_EQ(counter->calls, 1);
}

// The release writes the data store's diagnostics once and deletes it; a
// second release finds nothing to do.
TEST_F(PanelAssemblyTest, ReleaseFlushesAndDeletesTheDataStoreOnce)
{
    PanelAssembly& assembly = keptAssembly(testSettings(root));
    assembly.createContextObjects(qobject_cast<QGuiApplication*>(QCoreApplication::instance()), window.engine(),
                                  &window);
    testsupport::QtMessageCapture messages;
    assembly.releaseDataStore();
    assembly.releaseDataStore();
    EXPECT_EQ(messages.count(QStringLiteral("DataStoreAccess: messages flushed")), 1);
    EXPECT_EQ(DataStoreAccess::mpMyselfDSA, nullptr);
}

// The labelled figures of the heap, the process and the system, and the QML
// columns of the shown view.
TEST_F(PanelAssemblyTest, MemoryUsageIsOneLine)
{
    testsupport::QtMessageCapture messages;
    PanelAssembly::writeMemoryUsage(&window);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages().front().contains(QRegularExpression(QStringLiteral(
        "^\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d YzMmMemInfo:  mi\\.arena\\(brk all\\) = .*\\d\\dVmRSS = (\\d+ kB)?kb .*"
        "QmlEngine \\(alloc/used/large\\)= 777 / 777 / 777 kB  \n$"))))
        << messages.messages().front().toStdString();
}

} // namespace
