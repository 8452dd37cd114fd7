-- Stage 5: the flower fields before Orsel. Dolls sweep across the fields,
-- lines of vaders creep in towards the player, and two large fairies hold
-- the way ahead. The boss's own dolls share the fairy stock, so the waves
-- here keep well below it.
-- fly, vaders and waveMap come from prelude.lua.

-- n dolls crossing from one side to the other (side -1 from the left).
local function sweep(side, n, y, attack)
  for i = 0, n - 1 do
    local z = 1100 - i * 80
    fly("doll", attack, 250, { { -side * 260, y, z }, { 0, y + 20, z - 400 }, { side * 260, y + 60, -150 } })
  end
end

local function big(x, attack)
  fly("big", attack, 250, { { x, 150, 1200 }, { x * 0.8, 120, 700 } })
end

local waves = {
  { 2.0, function() sweep(1, 4, 60, FairyAimedBursts) end },
  { 6.0, function() sweep(-1, 4, 80, FairyAimedBursts) end },
  { 10.0, function() vaders(5, 600, AttackNone, 90, 40) end },
  { 14.0, function() sweep(1, 5, 40, FairyCrossVolleys) end },
  { 18.0, function() big(0, AttackCircle) end },
  { 23.0, function() sweep(-1, 5, 100, FairyCrossVolleys) end },
  { 27.0, function() vaders(6, 700, AttackOneShot, 90, 40) end },
  { 31.0, function()
      sweep(1, 3, 60, FairyAimedBursts)
      sweep(-1, 3, 120, FairyAimedBursts)
    end },
  { 36.0, function()
      for i = -2, 2 do
        fly("doll", AttackNWay, 250, { { i * 100, 140, 1200 }, { i * 60, 60, 500 }, { i * 120, 30, -150 } })
      end
    end },
  { 41.0, function() big(-150, AttackNWayEven) end },
  { 45.0, function() vaders(4, 500, AttackNone, 90, 40) end },
  { 49.0, function() sweep(-1, 5, 70, FairyCrossVolleys) end },
  { 53.0, function() sweep(1, 5, 50, FairyAimedBursts) end },
  { 57.0, function()
      sweep(1, 3, 90, FairyCrossVolleys)
      sweep(-1, 3, 30, FairyCrossVolleys)
    end },
}

waveMap(waves, 66.0, 1.0)
