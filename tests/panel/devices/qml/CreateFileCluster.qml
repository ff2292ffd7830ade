import QtQuick 2.15
import ImageTransfer 1.0

FileCluster {
}
