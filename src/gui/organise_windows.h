#pragma once

namespace vantrel {

class Organiser;
class StoredValues;
class WindowRegistry;

// The windows of the organisation (categories, site manager, site properties, columns,
// export) in the registry of windows that "/INTL" writes out.
void RegisterOrganiseWindows(WindowRegistry& registry, Organiser& organiser,
                             StoredValues* values);

}  // namespace vantrel
