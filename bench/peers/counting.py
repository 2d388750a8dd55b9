# The counting loop of the benchmark, at module level (globals) as in the Nuvra program.
import sys
import time

n = int(sys.argv[1]) if len(sys.argv) > 1 else 500000
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
best = float("inf")
for _ in range(rounds):
    start = time.perf_counter()
    s = 0
    i = 0
    for _ in range(n):
        s = s + i
        i = i + 1
    best = min(best, time.perf_counter() - start)
print(f"{best:.6f}")
