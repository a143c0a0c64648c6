#pragma once
// The rules of one free-slot search. No defaults: every caller states all four.

#include "APPKit/Domain/BusyInterval.h"
#include "APPKit/Domain/WorkingHours.h"

#include <vector>

struct SchedulingConstraints {
    WorkingHours workingHours;
    std::vector<BusyInterval> protectedBlocks; // respected besides the calendars' own spans
    double minimumSlotDuration;                // seconds; shorter slots are not returned
    double bufferBetweenEvents;                // seconds kept clear before and after each busy span

    SchedulingConstraints(WorkingHours workingHours, std::vector<BusyInterval> protectedBlocks,
                          double minimumSlotDuration, double bufferBetweenEvents)
        : workingHours(std::move(workingHours)), protectedBlocks(std::move(protectedBlocks)),
          minimumSlotDuration(minimumSlotDuration), bufferBetweenEvents(bufferBetweenEvents) {}
};
