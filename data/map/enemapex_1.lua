-- The extra stage: the densest mix of the maps, packed into forty seconds
-- before Toska returns. Fairies and dolls, orbs that release homing shots,
-- vaders around the player, homing orbs and a chain of large fairies.
-- fly, orb, orbRing, vaders and waveMap come from prelude.lua.

local function wall(kind, y, attack)
  for i = -3, 3 do
    fly(kind, attack, 250, { { i * 70, y, 1200 }, { i * 70, y - 20, 500 }, { i * 100, y + 60, -150 } })
  end
end

local function orbs(n, z)
  orbRing(n, z, 220, 90, 70)
end

local function line(n, z, attack)
  vaders(n, z, attack, 80, 50)
end

local waves = {
  { 1.5, function() wall("fighter2", 80, FairyAimedBursts) end },
  { 4.0, function() orbs(10, 900) end },
  { 6.5, function() wall("doll", 110, FairyCrossVolleys) end },
  { 9.0, function() orb(0, 120, 1000) end },
  { 11.0, function() fly("big_next", AttackNWayThrowLead, 250, { { -200, 150, 1200 }, { -150, 120, 650 } }) end },
  { 13.0, function() line(6, 600, AttackOneShot) end },
  { 16.0, function() wall("fighter2", 50, AttackNWayOdd) end },
  { 19.0, function() orbs(14, 1000) end },
  { 22.0, function()
      wall("doll", 70, FairyAimedBursts)
      orb(-180, 80, 1000)
      orb(180, 80, 1000)
    end },
  { 25.0, function() fly("big", AttackCircle, 250, { { 200, 150, 1200 }, { 150, 110, 700 } }) end },
  { 27.0, function() line(8, 700, AttackOneShot) end },
  { 30.0, function() wall("fighter2", 120, FairyCrossVolleys) end },
  { 33.0, function() orbs(12, 850) end },
  { 35.0, function() wall("doll", 60, AttackNWay) end },
}

waveMap(waves, 37.0, 1.2)
