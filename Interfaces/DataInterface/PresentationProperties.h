#pragma once

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class AutoGenIf_Desktop;
class AutoGenIf_Double;
class AutoGenIf_Dry;
class AutoGenIf_Link;
class AutoGenIf_Material;
class AutoGenIf_MaterialTemplate;
class AutoGenIf_Press;
class AutoGenIf_Single;
class AutoGenIf_Sinter;
class AutoGenIf_User;
class LocalisationMap;

// What a list row or tile of QML shows of one listed item (a user, a
// material, a material template, a program of one of the five kinds, a
// desktop or a desktop link):
// its key (the identification code), its place in the list, its access
// flags, its look and its localised names, without a data object bound to
// the item. Built from the source object's current values by the one fill
// table (PresentationFillTable.h); every property is read-only for QML.
//
// The sorted lists own the elements; QML only borrows them. After an edit
// the data store builds a fresh record of the edited object (without a
// parent) and assigns it to the listed element, so that the pointers QML
// holds stay valid. Only the list changes an element otherwise: it replaces
// the code (and emits xCode) and renumbers the order. GUI thread only.
class PresentationProperties : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString node READ getNode)
    Q_PROPERTY(int levelAIndex READ getLevelAIndex)
    Q_PROPERTY(int resourceIndex READ getLevelAIndex)
    Q_PROPERTY(int materialIndex READ getLevelAIndex)
    Q_PROPERTY(int levelBIndex READ getLevelBIndex)
    Q_PROPERTY(int programIndex READ getLevelBIndex)
    Q_PROPERTY(QString code READ getCode NOTIFY xCode)
    Q_PROPERTY(uint order READ getOrder)
    Q_PROPERTY(bool readOnly READ getReadOnly)
    Q_PROPERTY(bool hiddenEnable READ getHiddenEnable)
    Q_PROPERTY(bool visible READ getVisible)
    Q_PROPERTY(bool inTrash READ getInTrash)
    Q_PROPERTY(bool fromDesktop READ getFromDesktop)
    Q_PROPERTY(QString background READ getBackground)
    Q_PROPERTY(int colour READ getColour)
    Q_PROPERTY(QString dcolour READ getDcolour)
    Q_PROPERTY(QString dcolour2 READ getDcolour2)
    Q_PROPERTY(QString dcolour3 READ getDcolour3)
    Q_PROPERTY(QString dcolour4 READ getDcolour4)
    Q_PROPERTY(QString icon READ getIcon)
    Q_PROPERTY(QString password READ getPassword)
    Q_PROPERTY(QString curve READ getCurve)
    Q_PROPERTY(QStringList locKeys READ getLocKeys)
    Q_PROPERTY(QString desktopContext READ getDesktopContext)
    Q_PROPERTY(QString dlExtName READ getDlExtName)
    Q_PROPERTY(QString dlIcon READ getDlIcon)
    Q_PROPERTY(QString dlIcon2 READ getDlIcon2)
    Q_PROPERTY(QString dlIcon3 READ getDlIcon3)
    Q_PROPERTY(QString dlIcon4 READ getDlIcon4)
    Q_PROPERTY(QString dlPath READ getDlPath)
    Q_PROPERTY(QString dlType READ getDlType)

    friend class OZRISortedList;

public:
    // Each source must be bound (its node and index references set).
    PresentationProperties(AutoGenIf_User& source, bool readOnly, bool hiddenEnable, QObject* parent);
    PresentationProperties(AutoGenIf_Material& source, bool readOnly, bool hiddenEnable, QObject* parent);
    PresentationProperties(AutoGenIf_MaterialTemplate& source, bool readOnly, bool hiddenEnable, QObject* parent);
    PresentationProperties(AutoGenIf_Double& source, bool readOnly, bool hiddenEnable, QObject* parent);
    PresentationProperties(AutoGenIf_Dry& source, bool readOnly, bool hiddenEnable, QObject* parent);
    PresentationProperties(AutoGenIf_Press& source, bool readOnly, bool hiddenEnable, QObject* parent);
    PresentationProperties(AutoGenIf_Single& source, bool readOnly, bool hiddenEnable, QObject* parent);
    PresentationProperties(AutoGenIf_Sinter& source, bool readOnly, bool hiddenEnable, QObject* parent);
    PresentationProperties(AutoGenIf_Desktop& source, bool readOnly, bool hiddenEnable, QObject* parent);
    PresentationProperties(AutoGenIf_Link& source, bool readOnly, bool hiddenEnable, QObject* parent);
    ~PresentationProperties() override;

    // Takes every value of other but readOnly, hiddenEnable and fromDesktop,
    // which stay as this element was added; emits nothing, not even xCode.
    PresentationProperties& operator=(const PresentationProperties& other);

    // The item's name in qsLang, else its English name, else empty.
    Q_INVOKABLE QString getLoc(const QString& qsLang) const;

    const QString& getNode() const { return mqsNode; }
    int getLevelAIndex() const { return miLevelAIndex; }
    int getLevelBIndex() const { return miLevelBIndex; }
    const QString& getCode() const { return mqsCode; }
    // The item's context path; shown only in the list's dump.
    const QString& getContextPath() const { return mqsContextPath; }
    uint getOrder() const { return muOrder; }
    bool getReadOnly() const { return mbReadOnly; }
    bool getHiddenEnable() const { return mbHiddenEnable; }
    bool getVisible() const { return mbVisible; }
    bool getInTrash() const { return mbInTrash; }
    bool getFromDesktop() const { return mbFromDesktop; }
    const QString& getBackground() const { return mqsBackground; }
    int getColour() const { return miColour; }
    const QString& getDcolour() const { return mqsDcolour; }
    const QString& getDcolour2() const { return mqsDcolour2; }
    const QString& getDcolour3() const { return mqsDcolour3; }
    const QString& getDcolour4() const { return mqsDcolour4; }
    const QString& getIcon() const { return mqsIcon; }
    const QString& getPassword() const { return mqsPassword; }
    const QString& getCurve() const { return mqsCurve; }
    // The language codes of the localised names, in ascending order.
    QStringList getLocKeys() const;
    const QString& getDesktopContext() const { return mqsDesktopContext; }
    const QString& getDlExtName() const { return mqsDlExtName; }
    const QString& getDlIcon() const { return mqsDlIcon; }
    const QString& getDlIcon2() const { return mqsDlIcon2; }
    const QString& getDlIcon3() const { return mqsDlIcon3; }
    const QString& getDlIcon4() const { return mqsDlIcon4; }
    const QString& getDlPath() const { return mqsDlPath; }
    const QString& getDlType() const { return mqsDlType; }

signals:
    void xCode();

private:
    PresentationProperties(bool readOnly, bool hiddenEnable, QObject* parent);
    template <class Source> void fill(Source& source);
    void takeNames(const LocalisationMap& names);
    const QString& name(const QString& qsLang) const;

    QString mqsNode;
    int miLevelAIndex = -1;
    int miLevelBIndex = -1;
    QString mqsCode;
    QString mqsContextPath;
    uint muOrder = 0;
    bool mbReadOnly;
    bool mbHiddenEnable;
    bool mbVisible = true;
    bool mbInTrash = false;
    bool mbFromDesktop = false;
    QString mqsBackground;
    int miColour = 0;
    QString mqsIcon;
    QString mqsDcolour;
    QString mqsDcolour2;
    QString mqsDcolour3;
    QString mqsDcolour4;
    QString mqsPassword;
    QString mqsCurve;
    QString mqsDesktopContext;
    QString mqsDlExtName;
    QString mqsDlIcon;
    QString mqsDlIcon2;
    QString mqsDlIcon3;
    QString mqsDlIcon4;
    QString mqsDlPath;
    QString mqsDlType;
    // The localised names by language code, in ascending order of the
    // codes: a list of a few pairs keeps a long list of records smaller than
    // one hash per record.
    QVector<QPair<QString, QString>> mqvNames;
};
