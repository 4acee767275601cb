/*
 * Gives tests one string constant with the complete expected text of the file, section header, key
 * order and line ends included.
 */
#pragma once

// tolva.ini as a new file holds it after the defaults are written in a locale with a point.

namespace testsupport {

inline constexpr const char* kDefaultTolvaIni = "[ct]\r\n"
                                                "ctMinRAM=2097152\r\n"
                                                "ctMaxRAM=536870912\r\n"
                                                "ctMinBlocks=4\r\n"
                                                "ctMaxBlocks=64\r\n"
                                                "ctMaxBlockSizeLocal=67108864\r\n"
                                                "ctMaxBlockSizeLAN=16777216\r\n"
                                                "ctSupposedSectorSize=65536\r\n"
                                                "ctLowWeight=0.00999999977648258\r\n"
                                                "ctHighWeight=0.0500000007450581\r\n"
                                                "ctBlockSizeToTotalSize=0.0625\r\n"
                                                "ctFileSizeOnCreate=1\r\n"
                                                "ctMemAllocNoCache=0\r\n"
                                                "ctDontLessThan=131072\r\n"
                                                "ctMultiThreadM2=-1\r\n"
                                                "ctMinM2Weight=0.300000011920929\r\n"
                                                "ctPlanner=auto\r\n";

} // namespace testsupport
