-- Stage 4, first section: the cave before Gralle.
-- The cave leaves about 300 units of room to either side, so the fairies come
-- in narrow columns; a few orbs hang ahead and throw homing shots.
-- fly, orb and waveMap come from prelude.lua.

-- A column of n fairies one behind the other along x = x0.
local function column(x0, y0, n, attack)
  for i = 0, n - 1 do
    fly("fighter2", attack, 250, {
      { x0, y0, 1000 + i * 60 },
      { x0 * 0.6, y0 - 20, 450 + i * 60 },
      { x0 * 1.2, y0 + 60, -150 } })
  end
end

local waves = {
  { 2.0, function() column(-120, 60, 4, FairyAimedBursts) end },
  { 5.0, function() column(120, 60, 4, FairyAimedBursts) end },
  { 9.0, function() column(0, 90, 5, FairyCrossVolleys) end },
  { 13.0, function()
      column(-180, 40, 3, FairyAimedBursts)
      column(180, 40, 3, FairyAimedBursts)
    end },
  { 17.0, function() orb(0, 80, 900) end },
  { 21.0, function()
      for i = -2, 2 do
        fly("fighter2", FairyAimedBursts, 250, { { i * 70, 120, 1100 }, { i * 40, 50, 300 }, { i * 90, 100, -150 } })
      end
    end },
  { 25.0, function() column(-90, 30, 5, FairyCrossVolleys) end },
  { 28.0, function() column(90, 30, 5, FairyCrossVolleys) end },
  { 32.0, function()
      orb(-150, 60, 1000)
      orb(150, 60, 1000)
    end },
  { 36.0, function()
      for i = 0, 5 do
        local x = (cmd.randReal() - 0.5) * 400
        fly("fighter2", FairyAimedBursts, 250, { { x, 60 + i * 10, 1200 }, { -x * 0.5, 40, 400 }, { x, 80, -150 } })
      end
    end },
  { 41.0, function() column(0, 40, 6, FairyAimedBursts) end },
  { 45.0, function()
      column(-200, 70, 3, FairyCrossVolleys)
      column(200, 70, 3, FairyCrossVolleys)
    end },
  { 49.0, function() orb(0, 120, 1000) end },
  { 52.0, function()
      -- a gate of fairies lined up across the cave
      for i = -3, 3 do
        fly("fighter2", AttackNWay, 250, { { i * 80, 80, 1100 }, { i * 80, 80, 600 }, { i * 40, 120, -150 } })
      end
    end },
  { 57.0, function() column(-120, 50, 5, FairyAimedBursts) end },
  { 60.0, function() column(120, 50, 5, FairyAimedBursts) end },
  { 64.0, function()
      orb(-100, 40, 900)
      orb(100, 40, 900)
    end },
  { 68.0, function() column(0, 70, 6, FairyCrossVolleys) end },
}

waveMap(waves, 75.0, 1.0)
