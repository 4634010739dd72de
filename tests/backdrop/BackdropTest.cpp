// What --background names, and the picture it gives at each frame size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "backdrop/Backdrop.h"

namespace morvek {
namespace {

TEST(BackdropChoice, CoverIsTheTracksOwnAndAnythingElseAFile) {
  EXPECT_EQ(backdropChoiceOf("cover"), (BackdropChoice{BackdropChoice::Kind::TrackCover, {}}));
  // Only the exact word selects the track's cover, so a file of that name is reached by writing a
  // path.
  EXPECT_EQ(backdropChoiceOf("./cover"), (BackdropChoice{BackdropChoice::Kind::File, "./cover"}));
  EXPECT_EQ(backdropChoiceOf("art.png"), (BackdropChoice{BackdropChoice::Kind::File, "art.png"}));
  // An empty name is no choice at all, neither a cover nor a file.
  EXPECT_EQ(backdropChoiceOf(""), std::nullopt);
}

TEST(Backdrop, IsBlackWithoutAPictureAndThePictureCoveringEachSizeWithOne) {
  Backdrop backdrop;
  const std::span<const std::uint32_t> black = backdrop.at(8, 6);
  EXPECT_EQ(black.size(), 48u);
  EXPECT_TRUE(std::all_of(black.begin(), black.end(), [](std::uint32_t pixel) { return pixel == 0; }));

  backdrop.setPicture(Picture{2, 2, {0x112233, 0x112233, 0x112233, 0x112233}});
  // The size is still 8 x 6, so this shows that a new picture replaces the black frame already
  // given for that size.
  const std::span<const std::uint32_t> flat = backdrop.at(8, 6);
  EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](std::uint32_t pixel) { return pixel == 0x112233; }));
  EXPECT_EQ(backdrop.at(3, 4).size(), 12u);
  backdrop.setPicture(std::nullopt);
  // Taking the picture away brings black back, also at a size already drawn with it.
  EXPECT_EQ(backdrop.at(3, 4)[0], 0u);
}

}  // namespace
}  // namespace morvek
