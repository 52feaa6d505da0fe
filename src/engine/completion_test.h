#pragma once

namespace vantrel {

class TDClass;

// Whether a stopped job holds its whole file: it was not stopped by the user or an error,
// and all its bytes arrived — a known size counted in full (an empty file too), or an
// unknown size ended the way its protocol marks an end (a last chunk, an orderly close).
bool JobIsComplete(const TDClass& job);

}  // namespace vantrel
