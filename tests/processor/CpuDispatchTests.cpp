/*
 * Checks that CpuDispatch initialisation records a known SIMD level, and that calling it a second
 * time leaves that level unchanged.
 */
#include <gtest/gtest.h>

#include "processor/CpuDispatch.h"

TEST (CpuDispatch, initialisesOnceAndRecordsTheSimdLevel)
{
    ZaVoz::CpuDispatch::initialiseOnce();
    const auto level = ZaVoz::CpuDispatch::getSimdLevel();
    EXPECT_NE (level, ZaVoz::CpuDispatch::SimdLevel::unknown);
    ZaVoz::CpuDispatch::initialiseOnce();
    EXPECT_EQ (ZaVoz::CpuDispatch::getSimdLevel(), level);
}
