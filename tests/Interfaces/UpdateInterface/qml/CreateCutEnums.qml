import QtQml 2.15
import CUTEnums 1.0

CUTEnums {
}
