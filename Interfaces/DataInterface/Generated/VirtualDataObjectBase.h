#pragma once

// The second base of every generated data object: no state and no virtual
// operation, only a name that every generated class carries. The virtual
// interface of the data objects is AutoGenCommonBase's.
class VirtualDataObjectBase
{
};
