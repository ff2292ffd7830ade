#pragma once

// Common empty base of the configuration store and its groups.
class AutoGenIf_KeyResolver
{
};
