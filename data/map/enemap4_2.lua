-- Stage 4, second section: the flight out of the cave while Gralle fights
-- beside it. Lighter than the first map: pairs of fairies and an orb now and
-- then, so that the boss stays the main threat.
-- fly, orb and waveMap come from prelude.lua.

local function pair(x, y, attack)
  fly("fighter2", attack, 250, { { -x, y, 1100 }, { -x * 0.5, y - 30, 400 }, { -x, y + 40, -150 } })
  fly("fighter2", attack, 250, { { x, y, 1100 }, { x * 0.5, y - 30, 400 }, { x, y + 40, -150 } })
end

local waves = {
  { 3.0, function() pair(150, 60, FairyAimedBursts) end },
  { 8.0, function() pair(80, 90, FairyCrossVolleys) end },
  { 13.0, function() pair(200, 40, FairyAimedBursts) end },
  { 18.0, function() orb(0, 100, 1000) end },
  { 24.0, function()
      pair(120, 70, FairyAimedBursts)
      pair(220, 50, FairyAimedBursts)
    end },
  { 30.0, function() pair(60, 110, FairyCrossVolleys) end },
  { 36.0, function() pair(180, 60, FairyAimedBursts) end },
  { 42.0, function() orb(-120, 60, 1000) end },
  { 47.0, function()
      pair(100, 50, FairyCrossVolleys)
      pair(200, 90, FairyAimedBursts)
    end },
  { 54.0, function() pair(140, 70, FairyAimedBursts) end },
}

waveMap(waves, 60.0, 1.0)
