import QtQml 2.15
import CustomerUpdateInfo 1.0

UpdateHelper {
}
