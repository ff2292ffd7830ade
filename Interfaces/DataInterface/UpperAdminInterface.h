#pragma once

class AutoGenCommonBase;
class QString;

// The administration above the data store (the desktop administration): the
// store hands it the change notifications of desktop, desktop-collection and
// link objects and asks it for the folder of the selected desktop. It
// registers itself with the store (DataStoreParser::setUpperAdmin); until it
// does, the store drops those notifications and uses its own user root.
class UpperAdminInterface
{
public:
    virtual ~UpperAdminInterface();

    // A data operation of a desktop-side object has ended; written tells
    // whether it wrote into the object's data tree.
    virtual void notifyDataChanged(AutoGenCommonBase* object, bool written) = 0;
    // Validation hook for desktop-side objects; the store does not call it.
    virtual void validateDataObject(AutoGenCommonBase* object) = 0;
    // out := the folder of the selected desktop; false, out unchanged, when
    // no desktop is selected.
    virtual bool getSelectedDesktopPath(QString& out) = 0;
};
