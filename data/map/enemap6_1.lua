-- Stage 6: over the buildings and the forest before Toska. Fairy waves,
-- chains of large fairies that send a successor for every one shot down,
-- and streams of homing orbs.
-- fly, orbRing and waveMap come from prelude.lua.

local function vee(y, attack)
  for i = -3, 3 do
    local back = math.abs(i) * 70
    fly("fighter2", attack, 250, { { i * 60, y, 1000 + back }, { i * 30, y - 30, 400 + back }, { i * 80, y + 50, -150 } })
  end
end

-- Homing orbs spread around a point ahead of the player.
local function orbs(n, z)
  orbRing(n, z, 200, 80, 60)
end

local function chain(x, attack)
  fly("big_next", attack, 250, { { x, 140, 1200 }, { x * 0.7, 110, 650 } })
end

local waves = {
  { 2.0, function() vee(70, FairyAimedBursts) end },
  { 6.0, function() orbs(8, 900) end },
  { 9.0, function() chain(-200, AttackNWayThrowLead) end },
  { 12.0, function() vee(110, FairyCrossVolleys) end },
  { 16.0, function() orbs(10, 1000) end },
  { 19.0, function()
      for i = 0, 5 do
        local x = (cmd.randReal() - 0.5) * 480
        fly("fighter2", AttackNWayOdd, 250, { { x, 100, 1200 }, { x * 0.3, 40, 350 }, { -x, 90, -150 } })
      end
    end },
  { 23.0, function() chain(200, AttackNWayThrowLead) end },
  { 26.0, function() vee(50, FairyAimedBursts) end },
  { 30.0, function() orbs(12, 900) end },
  { 34.0, function() vee(130, FairyCrossVolleys) end },
  { 38.0, function() orbs(8, 800) end },
  { 41.0, function()
      for i = -2, 2 do
        fly("fighter2", AttackCircle, 250, { { i * 110, 60, 1150 }, { i * 110, 60, 500 }, { i * 50, 130, -150 } })
      end
    end },
}

waveMap(waves, 46.0, 1.0)
