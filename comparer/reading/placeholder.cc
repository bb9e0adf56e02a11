namespace korven {}
