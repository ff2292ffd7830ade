import QtQml 2.15
import UpdateHelperEnums 1.0

UpdateResult {
}
