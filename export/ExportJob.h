// What an export thread does; the program makes one thread of each, in this order.
#pragma once

enum class TExportJob {
    Traffic, // "kind 0": rows of the table traffic, once per export interval
    State,   // "kind 1": the tables akteth, aktrouter, wlanclients and globals
};
