#pragma once

// The first base of every generated data object: no state and no virtual
// operation, only a name that every generated class carries. What resolves
// keys into data paths lives in AutoGenCommonBase.
class AutoGenIf_KeyResolver
{
};
