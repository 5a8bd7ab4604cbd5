viking.mac|Viking|Untitled - Viking
