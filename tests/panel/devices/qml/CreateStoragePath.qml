import QtQuick 2.15
import ImageTransferEnums 1.0

StoragePath {
}
