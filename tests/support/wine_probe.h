#pragma once
// Whether this test program runs under Wine, for the cases Wine's own
// network stack can't play; a skip says why.
namespace vask::test {
bool RunningUnderWine();
}
