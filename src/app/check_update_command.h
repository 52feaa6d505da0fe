#pragma once

namespace vantrel {

// "vantrel --check-update": one update check without a window. It prints what the server
// offers (or that this is the newest version) and returns 0, or says why the check failed
// and returns 1. It opens nothing and changes no setting.
int runUpdateCheckCommand(int argc, char** argv);

}  // namespace vantrel
