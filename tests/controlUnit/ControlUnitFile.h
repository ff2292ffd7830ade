#pragma once

#include "module_if/OvenConfiguration/OvenConfiguration.h"
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QList>
#include <QMap>

// A control-unit file in a temporary folder, read through the configuration
// store as the board reads it at start-up.
class ControlUnitFile
{
public:
    using Attributes = QMap<QByteArray, QByteArray>;

    ControlUnitFile();
    ~ControlUnitFile();

    ControlUnitFile(const ControlUnitFile&) = delete;
    ControlUnitFile& operator=(const ControlUnitFile&) = delete;

    // A "Reg" element: a plain regulator serving every phase, with the
    // changes of its Pid and Compensation attributes and its own curve.
    static QByteArray reg(const Attributes& pidChanges, const QByteArray& curve = QByteArray(),
                          const Attributes& compensationChanges = Attributes());
    // A whole file: output curve 0, 1, ..., 100, the gradient ratio and the
    // regulators.
    static QByteArray file(const QList<QByteArray>& regs, const QByteArray& outputCurve = identityCurve(),
                           const QByteArray& gradientRatio = "1.0");
    // "0 1 2 ... 100": the power equals the raw output over 0..100.
    static QByteArray identityCurve();

    // Writes the file and reads it into the store's control-unit group.
    bool load(const QByteArray& content);
    const AutoGenIf_CU& group() const { return store.mCU; }

    testsupport::TempDir dir;
    OvenConfiguration store;
};
