/*
 * Checks TMetadata. Items are keyed by a case-insensitive name plus an image index, the load list
 * is kept apart from the save list, and the physical pixel size is stored as items and converted
 * on read.
 */
#include <gtest/gtest.h>

#include "ImagingOptions.h"

namespace {

TEST(Metadata, KeysIgnoreCaseAndCarryTheImageIndex) {
  TMetadata Meta;
  Meta.SetMetaItem("FrameDelay", int32_t(100), 2);
  EXPECT_TRUE(Meta.HasMetaItem("framedelay", 2));
  EXPECT_EQ(std::get<int32_t>(Meta.GetMetaById("FrameDelay/2")), 100);
  EXPECT_FALSE(Meta.HasMetaItem("FrameDelay", 0));
  // Setting the same key in different case replaces the item, so the count stays 1.
  Meta.SetMetaItem("FRAMEDELAY", int32_t(50), 2);
  EXPECT_EQ(Meta.MetaItemCount(), 1);
  EXPECT_EQ(std::get<int32_t>(Meta.GetMetaByIdMulti("FrameDelay", 2)), 50);
  EXPECT_EQ(Meta.GetMetaByIdx(0).ImageIndex, 2);
}

TEST(Metadata, SaveListIsSeparateAndCopiesLoadedItems) {
  TMetadata Meta;
  Meta.SetMetaItem("AnimationLoops", int32_t(3));
  Meta.SetMetaItemForSaving("Other", 1.5);
  EXPECT_FALSE(Meta.HasMetaItemForSaving("AnimationLoops"));
  // The copy replaces the save list, dropping Other. ClearMetaItems then empties only the load
  // list.
  Meta.CopyLoadedMetaItemsForSaving();
  EXPECT_TRUE(Meta.HasMetaItemForSaving("AnimationLoops"));
  EXPECT_FALSE(Meta.HasMetaItemForSaving("Other"));
  Meta.ClearMetaItems();
  EXPECT_EQ(Meta.MetaItemCount(), 0);
  EXPECT_TRUE(Meta.HasMetaItemForSaving("AnimationLoops"));
}

TEST(Metadata, PhysicalPixelSize) {
  TMetadata Meta;
  float X, Y;
  // A missing size returns false and sets X to -1.
  EXPECT_FALSE(Meta.GetPhysicalPixelSize(ruDpi, X, Y));
  EXPECT_EQ(X, -1);
  // 2835 dots per metre is stored as 1e6 / 2835 = 352.73 micrometres per pixel and read back as
  // 25400 / 352.73 = 72 dpi. When only Y is stored, X takes Y's value.
  Meta.SetPhysicalPixelSize(ruDpm, 2835, 2835);
  EXPECT_NEAR(std::get<double>(Meta.GetMetaById("PhysicalPixelSizeX")), 352.73, 0.01);
  ASSERT_TRUE(Meta.GetPhysicalPixelSize(ruDpi, X, Y));
  EXPECT_NEAR(X, 72.0, 0.01);
  EXPECT_NEAR(Y, 72.0, 0.01);
  TMetadata OnlyY;
  OnlyY.SetMetaItem("PhysicalPixelSizeY", 50.0);
  ASSERT_TRUE(OnlyY.GetPhysicalPixelSize(ruSizeInMicroMeters, X, Y));
  EXPECT_EQ(X, 50);
  EXPECT_EQ(Y, 50);
}

} // namespace
