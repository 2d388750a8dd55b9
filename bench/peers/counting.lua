-- The counting loop of the benchmark, with globals as in the Nuvra program.
local n = tonumber(arg[1]) or 500000
local rounds = tonumber(arg[2]) or 20
local best = math.huge
for _ = 1, rounds do
  local start = os.clock()
  s = 0
  i = 0
  for _ = 1, n do
    s = s + i
    i = i + 1
  end
  best = math.min(best, os.clock() - start)
end
print(string.format("%.6f", best))
