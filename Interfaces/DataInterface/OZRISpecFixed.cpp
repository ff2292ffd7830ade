#include "Interfaces/DataInterface/OZRISpecFixed.h"

const QString OZRISpecFixed::mqsWellKnownUserNode = QStringLiteral("User");
const QString OZRISpecFixed::mqsWellKnownSettingsNode = QStringLiteral("Settings");

const QString OZRISpecFixed::mqsInternalGradientTypePattern = QStringLiteral("^(.+:|)InternalGradientType$");
const QString OZRISpecFixed::mqsInternalPhaseDurationTypePattern = QStringLiteral("^(.+:|)InternalPhaseDurationType$");
const QString OZRISpecFixed::mqsInternalBooleanTypePattern = QStringLiteral("^(.+:|)InternalBooleanType$");
