// alloc_count.h - heap allocations of the process between Start and Stop.
#ifndef ZORVEL_BENCH_ALLOC_COUNT_H
#define ZORVEL_BENCH_ALLOC_COUNT_H

void AllocCountStart();
long AllocCountStop();

#endif  // ZORVEL_BENCH_ALLOC_COUNT_H
