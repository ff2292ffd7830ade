// Adds a network and configures it for WPA-PSK through the Wi-Fi service,
// as the panel's Wi-Fi page does; "message" follows the service's outcome.
import QtQml 2.15
import WlanSupport 1.0

QtObject {
    property int message: wlanInterface.lastWlanMessage
    property bool configured: false

    Component.onCompleted: {
        var id = wlanInterface.createNetwork()
        configured = wlanInterface.configureNetwork(id, "Lab", "secret123", WlanSupport.KEY_MGMT_WPA_PSK)
    }
}
