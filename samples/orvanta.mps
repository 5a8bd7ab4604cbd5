demo-map.mac|Orvanta Demo Map|Orvanta Demo Map
viking.mac|Viking|Untitled - Viking
